#pragma once
// The form that edits one set of run options; its fields are the working
// copy until checkAndLoad succeeds.

#include "OvcOptions.h"

#include <QWidget>

#include <memory>

namespace Ui {
class OvcOptionsWidget;
}
class QLineEdit;

class OvcOptionsWidget : public QWidget
{
    Q_OBJECT
public:
    OvcOptionsWidget(OvcOptions* options, QString basePath, QWidget* parent);
    ~OvcOptionsWidget() override;

    bool checkAndLoad(QString& err);

private slots:
    void autoMonitoringToggled(bool checked);

private:
    void enableMonitorFields(bool enable);
    OvcOptions loadDialogData() const;
    void setDialogData(const OvcOptions* options);
    void selectFileRequested(QLineEdit* led, bool directory, bool configFile, bool connectionFile);

    std::unique_ptr<Ui::OvcOptionsWidget> _ui;
    OvcOptions* _options;
    QString _basePath;
};
