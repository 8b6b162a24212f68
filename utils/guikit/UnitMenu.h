#pragma once
// Fills a menu with one category's units as checkable entries, the default
// and a second unit first, and reports the unit the user picks.

#include <QObject>

#include "unit/Unit.h"

class QAction;
class QMenu;

class UnitMenu : public QObject
{
    Q_OBJECT
public:
    UnitMenu(QMenu* menu, const Unit& defaultUnit, const Unit& secondUnit, const Unit& currentUnit);

    void setUnit(const Unit& defaultUnit, const Unit& secondUnit, const Unit& currentUnit);
    void setCurrentUnit(const Unit& unit);
    Unit selectedUnit() const;
    bool isEmpty() const;
    QMenu* menu() const { return _menu; }

signals:
    void unitChanged(const Unit& unit);

private slots:
    void unitTriggered();

private:
    QMenu* _menu;
    QAction* _checked = nullptr;
    bool _updating = false;
};
