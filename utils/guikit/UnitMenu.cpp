/*
 * Builds a menu of checkable units and keeps one of them ticked. setUnit() rebuilds the menu,
 * setCurrentUnit() moves the tick from code without emitting unitChanged, and unitTriggered()
 * moves it for the user and does emit it. The _checked pointer ties the three together, and
 * selectedUnit() rebuilds the unit from its text.
 */
#include "UnitMenu.h"

#include "unit/UnitManager.h"

#include <QAction>
#include <QMenu>

UnitMenu::UnitMenu(QMenu* menu, const Unit& defaultUnit, const Unit& secondUnit, const Unit& currentUnit)
    : QObject(menu), _menu(menu)
{
    setUnit(defaultUnit, secondUnit, currentUnit);
}

void UnitMenu::setUnit(const Unit& defaultUnit, const Unit& secondUnit, const Unit& currentUnit)
{
    _menu->clear();
    // clear() deletes the actions the menu owns, so the old pointer must not survive it.
    _checked = nullptr;
    if (defaultUnit.category() == 0)
        return;
    const QString d = defaultUnit.name();
    const QString s = secondUnit.name();
    const QString c = currentUnit.name().isEmpty() ? d : currentUnit.name();
    QStringList symbols = UnitManager::instance().categorySymbols(defaultUnit.category());
    if (symbols.isEmpty())
        return;
    symbols.removeOne(d);
    if (!s.isEmpty())
        symbols.removeOne(s);
    QStringList front;
    // When both units are the same, only the second adds an entry. For m, cm, mm, km with default
    // m and second cm, the menu becomes m, cm, separator, mm, km.
    if (d != s)
        front << d;
    if (!s.isEmpty())
        front << s;
    front << QStringLiteral("---");
    symbols = front + symbols;
    // A current unit from outside the category is added at the end so that it can still be shown
    // as ticked.
    if (!symbols.contains(c))
        symbols << c;

    for (const QString& entry : symbols) {
        if (entry == QLatin1String("---")) {
            _menu->addSeparator();
            continue;
        }
        QAction* action = _menu->addAction(entry);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &UnitMenu::unitTriggered);
        if (entry == c) {
            action->setChecked(true);
            _checked = action;
        }
        if (entry == d)
            _menu->setDefaultAction(action);
    }
}

void UnitMenu::setCurrentUnit(const Unit& unit)
{
    for (QAction* action : _menu->actions()) {
        // A unit that is not in the menu leaves the present tick unchanged.
        if (action->isSeparator() || action->text() != unit.name())
            continue;
        _updating = true;
        if (_checked && _checked != action)
            _checked->setChecked(false);
        action->setChecked(true);
        _checked = action;
        _updating = false;
        return;
    }
}

Unit UnitMenu::selectedUnit() const
{
    return _checked ? Unit(_checked->text(), false) : Unit();
}

bool UnitMenu::isEmpty() const
{
    return _menu->actions().isEmpty();
}

void UnitMenu::unitTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (_updating || !action)
        return;
    if (action == _checked) {
        // Triggering a checkable entry unticks it: the chosen unit stays chosen.
        action->setChecked(true);
        return;
    }
    // The actions are in no exclusive group, so the old tick has to be removed by hand.
    if (_checked)
        _checked->setChecked(false);
    // Set before the signal, so that a receiver calling selectedUnit() gets the new unit.
    _checked = action;
    emit unitChanged(Unit(action->text(), false));
}
