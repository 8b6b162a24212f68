#pragma once
// The modal "Run options" dialog around the options form.

#include <QDialog>

#include <memory>

struct OvcOptions;
class OvcOptionsWidget;
namespace Ui {
class OvcOptionsDlg;
}

class OvcOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    OvcOptionsDlg(OvcOptions* options, QString basePath);
    ~OvcOptionsDlg() override;

public slots:
    void okRequested();

private:
    std::unique_ptr<Ui::OvcOptionsDlg> _ui;
    OvcOptionsWidget* _form;
};
