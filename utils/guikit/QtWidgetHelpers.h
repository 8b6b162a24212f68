#pragma once
// Small helpers on widgets the caller owns.

class QAction;
class QComboBox;

// Text, check state, icon, tips and shortcut; not the enabled state, visibility or data.
void QtCopyActionProperties(QAction* target, const QAction* source);
// Widens the drop-down list to its longest item (plus a scroll bar when one shows).
void QtFixComboViewWidth(QComboBox* combo);
