#include "LuaSyntaxMenu.h"

#include <QMenu>
#include <QTextEdit>
#include <QToolButton>

namespace {

const char* const kAddedText = "added_text";

void addSeparatorFirst(bool separatorFirst, QStringList& labels, QList<QVariant>& data)
{
    if (separatorFirst) {
        labels.append(QStringLiteral("---"));
        data.append(QString());
    }
}

}  // namespace

LuaSyntaxMenu::LuaSyntaxMenu(QTextEdit* edit, QObject* parent) : QObject(parent), _edit(edit) {}

LuaSyntaxMenu::~LuaSyntaxMenu()
{
    delete _menu;
}

QMenu* LuaSyntaxMenu::menu(QString title, const QStringList& labels, const QList<QVariant>& data)
{
    _menu = new QMenu(title);
    for (int i = 0; i < labels.size(); ++i) {
        const QVariant datum = data.value(i);
        if (labels[i] == QLatin1String("---")) {
            _menu->addSeparator();
        } else if (labels[i] == QLatin1String("_SUBMENU_")) {
            QMenu* sub = datum.value<QMenu*>();
            if (!sub)
                sub = qobject_cast<QMenu*>(datum.value<QWidget*>());
            if (sub)
                _menu->addMenu(sub);
        } else {
            QAction* action = _menu->addAction(labels[i]);
            action->setProperty(kAddedText, datum.toString());
        }
    }
    if (_edit)
        connect(_menu, &QMenu::triggered, this, &LuaSyntaxMenu::addTextToField);
    return _menu;
}

void LuaSyntaxMenu::installMenu(QToolButton* button)
{
    button->setMenu(_menu);
    button->setPopupMode(QToolButton::InstantPopup);
}

void LuaSyntaxMenu::addTextToField(QAction* action)
{
    if (!_edit)
        return;
    _edit->textCursor().insertText(action->property(kAddedText).toString());
    _edit->setFocus();
}

void LuaCommandSyntaxMenuItems::addItems(CommandTypes type, bool separatorFirst, QStringList& labels,
                                         QList<QVariant>& data)
{
    addSeparatorFirst(separatorFirst, labels, data);
    auto add = [&](const QString& label, const char* text) {
        labels.append(label);
        data.append(QObject::tr(text));
    };
    switch (type) {
    case IfCommands:
        add("if then end", "if _condicao_ then\n  _comandos_\nend\n");
        add("if then else end", "if _condicao_ then\n  _comandos_\nelse\n  _comandos_\nend\n");
        add("if then elseif then else end",
            "if _condicao_ then\n  _comandos_\nelseif _condicao_ then\n  _comandos_\nelse\n  _comandos_\nend\n");
        break;
    case LogicalOperators:
        add("and", "(_condicao_ and _condicao_)");
        add("or", "(_condicao_ or _condicao_)");
        add("not", "not(_condicao_)");
        break;
    case LoopCommands:
        add(QObject::tr("for num\u00e9rico"), "for _var_ = _valorInicial_, _valorFinal_, _passo_ do\n  _comandos_\nend\n");
        add("for ipairs", "for i, v in ipairs(_tabela_) do\n  _comandos_\nend\n");
        add("for pairs", "for i, v in pairs(_tabela_) do\n  _comandos_\nend\n");
        add("while", "while _condicao_ do\n  _comandos_\nend\n");
        add("repeat until", "repeat\n  _comandos_\nuntil _condicao_\n");
        break;
    case FunctionCommands:
        add("function()", "function _nome_ (_parametros_)\n\nend\n");
        add("local function()", "local function _nome_ (_parametros_)\n\nend\n");
        add("return", "return _valores_\n");
        break;
    }
}

void LuaFunctionsSyntaxMenuItems::addItems(FunctionTypes type, bool separatorFirst, bool withPrefix,
                                           QStringList& labels, QList<QVariant>& data)
{
    addSeparatorFirst(separatorFirst, labels, data);
    struct Entry {
        const char* name;
        const char* call;  // after the prefix
    };
    static const Entry strings[] = {
        {"byte()", "byte(_s_, _i_, _j_)"},         {"char()", "char(_..._)"},
        {"find()", "find(_s_, _pattern_, _init_, _plain_)"}, {"format()", "format(_formatstring_, _..._)"},
        {"gmatch()", "gmatch(_s_, _pattern_)"},    {"gsub()", "gsub(_s_, _pattern_, _repl_, _n_)"},
        {"len()", "len(_s_)"},                     {"lower()", "lower(_s_)"},
        {"match()", "match(_s_, _pattern_, _init_)"}, {"rep()", "rep(_s_, _n_)"},
        {"reverse()", "reverse(_s_)"},             {"sub()", "sub(_s_, _i_, _j_)"},
        {"upper()", "upper(_s_)"}};
    static const Entry maths[] = {
        {"abs()", "abs(_x_)"},     {"acos()", "acos(_x_)"},       {"asin()", "asin(_x_)"},
        {"atan()", "atan(_x_)"},   {"atan2()", "atan2(_y_, _x_)"}, {"ceil()", "ceil(_x_)"},
        {"cos()", "cos(_x_)"},     {"cosh()", "cosh(_x_)"},       {"deg()", "deg(_x_)"},
        {"exp()", "exp(_x_)"},     {"floor()", "floor(_x_)"},     {"fmod()", "fmod(_x_, _y_)"},
        {"frexp()", "frexp(_x_)"}, {"huge", "huge"},              {"ldexp()", "ldexp(_m_, _e_)"},
        {"log()", "log(_x_)"},     {"log10()", "log10(_x_)"},     {"max()", "max(x, _..._)"},
        {"min()", "min(x, _..._)"}, {"modf()", "modf(_x_)"},      {"pi", "pi"},
        {"pow()", "pow(_x_, _y_)"}, {"rad()", "rad(_x_)"},        {"random()", "random(_m_, _n_)"},
        {"randomseed()", "randomseed(_x_)"}, {"sin()", "sin(_x_)"}, {"sinh()", "sinh(_x_)"},
        {"sqrt()", "sqrt(_x_)"},   {"tan()", "tan(_x_)"},         {"tanh()", "tanh(_x_)"}};
    static const Entry tables[] = {{"concat()", "concat(_table_, _sep_, _i_, _j_)"},
                                   {"insert()", "insert(_table_, _pos_, _value_)"},
                                   {"maxn()", "maxn(_table_)"},
                                   {"remove()", "remove(_table_, _pos_)"},
                                   {"sort()", "sort(_table_, _comp_)"}};
    auto add = [&](const char* prefix, const Entry* begin, const Entry* end) {
        for (const Entry* e = begin; e != end; ++e) {
            labels.append((withPrefix ? QLatin1String(prefix) : QLatin1String("")) + QLatin1String(e->name));
            data.append(QString(QLatin1String(prefix) + QLatin1String(e->call)));
        }
    };
    switch (type) {
    case StringFunctions:
        add("string.", std::begin(strings), std::end(strings));
        break;
    case MathFunctions:
        add("math.", std::begin(maths), std::end(maths));
        break;
    case TableFunctions:
        add("table.", std::begin(tables), std::end(tables));
        break;
    }
}
