/*
 * Fills a dock widget step by step. buildDockForm comes first and returns pointers to the parts it
 * made; the other two functions append tool buttons to the bar and a splitter below it. The parts
 * have Qt parents under the dock, so a DockForm owns nothing and its pointers are valid only while
 * the dock lives.
 */
#include "DockForm.h"

#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DockForm buildDockForm(QDockWidget* dock, const char* objectName, const QSize& size, const QString& title)
{
    // QMainWindow saves and restores dock positions by object name, so each dock needs its own.
    dock->setObjectName(objectName);
    dock->resize(size);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setWindowTitle(title);
    DockForm form;
    form.contents = new QWidget(dock);
    form.contents->setObjectName("dockWidgetContents");
    form.layout = new QVBoxLayout(form.contents);
    form.layout->setObjectName("verticalLayout");
    form.layout->setContentsMargins(0, 0, 0, 0);
    form.frame = new QFrame(form.contents);
    form.frame->setObjectName("frameToolBar");
    form.frameLayout = new QHBoxLayout(form.frame);
    form.frameLayout->setObjectName("horizontalLayout");
    form.frameLayout->setSpacing(2);
    form.frameLayout->setContentsMargins(2, 0, 2, 2);
    // Added first, so the tool bar stays above whatever is put into the layout later.
    form.layout->addWidget(form.frame);
    dock->setWidget(form.contents);
    return form;
}

QToolButton* addDockToolButton(const DockForm& form, const char* name, const char* icon, const QString& tip)
{
    auto* button = new QToolButton(form.frame);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    button->setText("...");
    form.frameLayout->addWidget(button);
    return button;
}

// Only tree and details are placed in the splitter. detailsTed is merely configured, so it has to
// be details itself or a widget inside it to appear there.
void addTreeAndDetails(const DockForm& form, QTreeWidget* tree, QWidget* details, QTextEdit* detailsTed)
{
    auto* splitter = new QSplitter(Qt::Vertical, form.contents);
    splitter->setObjectName("splitter");
    tree->setParent(splitter);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setExpandsOnDoubleClick(false);
    details->setParent(splitter);
    detailsTed->setObjectName("detailsTed");
    detailsTed->setReadOnly(true);
    splitter->addWidget(tree);
    splitter->addWidget(details);
    // The factors go by position, so they rely on tree having been added before details.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    form.layout->addWidget(splitter);
}
