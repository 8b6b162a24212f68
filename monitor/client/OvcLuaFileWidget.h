#pragma once
// One Lua file of a model, read-only, coloured, with the model language's
// section names marked; selectInLine jumps to a definition.

#include <QTextEdit>

class OvcLuaFileWidget : public QTextEdit
{
    Q_OBJECT
public:
    OvcLuaFileWidget(QString fileName, QWidget* parent);
    ~OvcLuaFileWidget() override;

    QString fileName() const { return _fileName; }
    // line counts from 1; a line outside the document changes nothing.
    void selectInLine(int line, QString text);

private:
    QString _fileName;
};
