#pragma once
// A group box whose title check box folds its contents away, drawn with the
// style's tree-branch arrows.

#include <QGroupBox>

class QtCollapsibleGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit QtCollapsibleGroupBox(bool collapsible = true, QWidget* parent = nullptr);
    QtCollapsibleGroupBox(QString title, bool collapsible, QWidget* parent);

private slots:
    void toggleChildrenVisibility(bool checked);

private:
    void init(bool collapsible);
    void buildStyleSheet();

    static QString _styleSheet;
};
