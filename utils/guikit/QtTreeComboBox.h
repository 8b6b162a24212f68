#pragma once
// Turns a combo box into a chooser over a two-level model shown as a
// collapsed tree: categories at the top, values below.

#include <QObject>
#include <QString>

class QAbstractItemModel;
class QComboBox;

class QtTreeComboBox : public QObject
{
    Q_OBJECT
public:
    QtTreeComboBox(QComboBox* combo, QAbstractItemModel* model, bool editable, QObject* parent);

    QString selectedValue();
    // A top-level hit is a category, not a value.
    void setValue(QString value);

private:
    QComboBox* _combo;
};
