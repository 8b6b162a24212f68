#pragma once
// The process-wide item model of every unit category (by name) with its unit symbols below it.

#include <QObject>

class QStandardItemModel;

class UnitTreeModel : public QObject
{
    Q_OBJECT
public:
    static UnitTreeModel* instance();
    static QStandardItemModel* model();
    int viewWidth() const { return _viewWidth; }

private slots:
    void categoryAdded(int) {}
    void categoryRemoved(int) {}
    void unitAdded(int, QString) {}
    void unitRemoved(int, QString) {}

private:
    UnitTreeModel();

    QStandardItemModel* _model;
    int _viewWidth = 0;
};
