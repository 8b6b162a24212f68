#include "ResultConfigDock.h"

#include "DockForm.h"
#include "OvCommClientData.h"
#include "OvCommClientTrackedIndexData.h"
#include "OvCommClientTrackedRuleDataInfo.h"
#include "OvCommClientTrackedRuleInfo.h"
#include "OvcResultsData.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMimeData>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(const OvCommClientTrackedRuleInfo*)
Q_DECLARE_METATYPE(const OvCommClientTrackedRuleDataInfo*)

namespace {

template <typename T>
QTreeWidgetItem* item(QTreeWidgetItem* parent, const QString& text, T data)
{
    auto* i = new QTreeWidgetItem(parent, QStringList{text});
    i->setData(0, Qt::UserRole, QVariant::fromValue(data));
    return i;
}

QTreeWidgetItem* item(QTreeWidgetItem* parent, const QString& text)
{
    return new QTreeWidgetItem(parent, QStringList{text});
}

QString esc(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

ResultConfigTree::ResultConfigTree(QWidget* parent) : QTreeWidget(parent) {}

QStringList ResultConfigTree::mimeTypes() const
{
    return {"application/x-GraphIndex"};
}

QMimeData* ResultConfigTree::mimeData(const QList<QTreeWidgetItem*> items) const
{
    if (items.isEmpty())
        return nullptr;
    QTreeWidgetItem* first = items.first();
    if (!first->data(0, Qt::UserRole).value<OvcResultsData::GraphicsData*>() || !first->parent())
        return nullptr;
    auto* mime = new QMimeData;
    mime->setData("application/x-GraphIndex", QByteArray::number(first->parent()->indexOfChild(first)));
    return mime;
}

ResultConfigDock::ResultConfigDock(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    const DockForm form = buildDockForm(this, "ResultConfigDock", QSize(328, 597), tr("Result config"));
    QToolButton* expand =
        addDockToolButton(form, "expandTreeBtn", ":/model/icons/modelExpand.png", tr("Expand all tree branches"));
    QToolButton* collapse = addDockToolButton(form, "collapseTreeBtn", ":/model/icons/modelCollapse.png",
                                              tr("Collapse all tree branches"));
    form.frameLayout->addSpacing(5);
    // Shown as the form has them; what they would do is not decided yet.
    addDockToolButton(form, "addGraphicBtn", ":/resultConfigActions/icons/resultConfigAddGraphic.png",
                      tr("<html><head/><body><p>Add graphic</p></body></html>"));
    addDockToolButton(form, "removeGraphicBtn", ":/resultConfigActions/icons/resultConfigRemoveGraphic.png",
                      tr("<html><head/><body><p>Remove graphic</p></body></html>"));
    addDockToolButton(form, "addSeriesBtn", ":/resultConfigActions/icons/resultConfigAddSeries.png",
                      tr("<html><head/><body><p>Add series to graphic</p></body></html>"));
    addDockToolButton(form, "removeSeriesBtn", ":/resultConfigActions/icons/resultConfigRemoveSeries.png",
                      tr("<html><head/><body><p>Remove series from graphic</p></body></html>"));
    form.frameLayout->addSpacing(5);
    _resultCmb = new QComboBox(form.frame);
    _resultCmb->setObjectName("resultCmb");
    form.frameLayout->addWidget(_resultCmb, 1);
    _resultTree = new ResultConfigTree(nullptr);
    _resultTree->setObjectName("resultTree");
    _resultTree->setDragEnabled(true);
    _resultTree->setDragDropMode(QAbstractItemView::DragOnly);
    auto* pages = new QStackedWidget;
    pages->setObjectName("detailPages");
    auto* infoPage = new QWidget(pages);
    infoPage->setObjectName("infoPage");
    auto* infoLayout = new QHBoxLayout(infoPage);
    infoLayout->setObjectName("horizontalLayout_2");
    infoLayout->setContentsMargins(0, 0, 0, 0);
    _detailsTed = new QTextEdit(infoPage);
    infoLayout->addWidget(_detailsTed);
    pages->addWidget(infoPage);
    pages->setCurrentWidget(infoPage);
    addTreeAndDetails(form, _resultTree, pages, _detailsTed);
    setTabOrder(expand, collapse);
    setTabOrder(collapse, _resultTree);

    connect(expand, &QToolButton::clicked, _resultTree, &QTreeWidget::expandAll);
    connect(collapse, &QToolButton::clicked, _resultTree, &QTreeWidget::collapseAll);
    connect(_resultCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ResultConfigDock::currentResultCmbItemChanged);
    connect(_resultTree, &QTreeWidget::currentItemChanged, this, &ResultConfigDock::currentItemChanged);
}

ResultConfigDock::~ResultConfigDock() = default;

int ResultConfigDock::resultIndex(QString id) const
{
    for (int i = 0; i < results.size(); ++i) {
        if (results[i]->name() == id)
            return i;
    }
    return -1;
}

void ResultConfigDock::addResult(QSharedPointer<OvcResultsData>& result)
{
    results.append(result);
    updatingCombo = true;
    _resultCmb->addItem(result->name());
    updatingCombo = false;
    connect(result.data(), &OvcResultsData::simulationRuleDataAvailable, this, &ResultConfigDock::ruleDataAvailable);
    connect(result.data(), &OvcResultsData::trackedIndexDataAvailable, this, &ResultConfigDock::ruleDataAvailable);
}

void ResultConfigDock::removeResult(QString id)
{
    const int index = resultIndex(id);
    if (index < 0)
        return;
    results.removeAt(index);
    updatingCombo = true;
    _resultCmb->removeItem(index);
    updatingCombo = false;
}

void ResultConfigDock::resultRenamed(QString, QString newId)
{
    const int index = resultIndex(newId);
    if (index < 0)
        return;
    _resultCmb->setItemText(index, newId);
    if (results[index] == currentResult && _resultTree->topLevelItemCount() > 0)
        _resultTree->topLevelItem(0)->setText(0, tr("Remote result: ") + newId);
}

void ResultConfigDock::clearResults()
{
    results.clear();
    currentResult.reset();
    updatingCombo = true;
    _resultCmb->clear();
    updatingCombo = false;
}

void ResultConfigDock::setCurrentResult(QString id)
{
    updatingCombo = true;
    _resultCmb->setCurrentIndex(resultIndex(id));
    updatingCombo = false;
}

void ResultConfigDock::currentResultCmbItemChanged(int currentIndex)
{
    updateResultTree(currentIndex);
    if (currentIndex != -1 && !updatingCombo)
        emit currentResultChanged(_resultCmb->currentText());
}

void ResultConfigDock::ruleDataAvailable()
{
    if (currentResult && sender() == currentResult.data())
        updateResultTree(_resultCmb->currentIndex());
}

void ResultConfigDock::updateResultTree(int index)
{
    _resultTree->clear();
    if (index < 0 || index >= results.size()) {
        currentResult.reset();
        return;
    }
    currentResult = results[index];
    OvCommClientData* sim = currentResult->simulationData().data();
    auto* top = new QTreeWidgetItem(_resultTree, QStringList{tr("Remote result: ") + currentResult->name()});
    top->setData(0, Qt::UserRole, QVariant::fromValue(sim));
    QTreeWidgetItem* rules = item(top, tr("Rules"));
    if (sim && sim->simRuleInfoAvailable()) {
        for (int r = 0; r < sim->simNumRules(); ++r) {
            const OvCommClientTrackedRuleInfo& rule = sim->simRuleInfo(r);
            QTreeWidgetItem* ruleItem = item(rules, rule.name, &rule);
            QTreeWidgetItem* sources = item(ruleItem, tr("Data sources"));
            QTreeWidgetItem* points = item(ruleItem, tr("Evaluation points"));
            for (int t = 0; t < sim->simNumTrackedData(); ++t) {
                const OvCommClientTrackedRuleDataInfo& info = sim->simTrackedDataInfo(t);
                if (info.ruleId != rule.id)
                    continue;
                item(sources, info.unit.isEmpty() ? info.name : info.name + " (" + info.unit + ")", &info);
            }
            const QString kinds[] = {tr("Node data"), tr("Cell data"), tr("Gauss data")};
            for (int kind = 0; kind < 3; ++kind) {
                const OvCommClientTrackedIndexData& indexData = currentResult->simRuleIndexData(rule.id, kind);
                if (!indexData.isValid())
                    continue;
                QTreeWidgetItem* kindItem = item(points, kinds[kind]);
                for (int line = 0; line < indexData.numLines(); ++line)
                    item(kindItem, indexData.lineStr(line));
            }
        }
    }
    QTreeWidgetItem* graphics = item(top, tr("Graphics"));
    for (OvcResultsData::GraphicsData* g : currentResult->graphics()) {
        QTreeWidgetItem* graphic = item(graphics, g->title, g);
        item(graphic, tr("X axis: ") + g->xAxisTitle);
        item(graphic, tr("Y axis: ") + g->yAxisTitle);
        if (g->trackId >= 0) {
            QTreeWidgetItem* series = item(graphic, tr("Series"));
            for (const QString& s : g->series)
                item(series, s);
        }
    }
}

void ResultConfigDock::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current) {
        _detailsTed->clear();
        return;
    }
    const QVariant data = current->data(0, Qt::UserRole);
    if (auto* sim = data.value<OvCommClientData*>()) {
        if (!sim->simInfoAvailable()) {
            _detailsTed->setText(tr("Data unavailable"));
            return;
        }
        _detailsTed->setText(
            tr("<b>Simulation name: </b>%1<br><b>Description: </b>%2<br><br><b>Files: </b>%3<br>")
                .arg(esc(sim->simName()), esc(sim->simDescription()), esc(sim->simFiles().join(", "))));
    } else if (auto* rule = data.value<const OvCommClientTrackedRuleInfo*>()) {
        _detailsTed->setText(
            tr("<b>Id: </b>%1<br><b>Name: </b>%2<br><b>Description: </b>%3<br><b>Mesh: </b>%4<br>")
                .arg(QString::number(rule->id), esc(rule->name), esc(rule->description), esc(rule->meshName)));
    } else if (auto* info = data.value<const OvCommClientTrackedRuleDataInfo*>()) {
        _detailsTed->setText(dataInfoDetails(*info));
    } else {
        _detailsTed->setText(QString());
    }
}

QString ResultConfigDock::dataInfoDetails(const OvCommClientTrackedRuleDataInfo& info)
{
    const QString types[] = {tr("Attribute"), tr("Node data"), tr("Cell data"), tr("Gauss data")};
    const QString type = info.type >= 0 && info.type <= 3 ? types[info.type] : QString();
    QString dim;
    if (info.nlin == 1 && info.ncol == 1)
        dim = tr("scalar");
    else if (info.ncol == 1)
        dim = tr("vector (%1)").arg(info.nlin);
    else
        dim = tr("matrix (%1 x %2)").arg(info.nlin).arg(info.ncol);
    // One pass: a "%2" inside a server's text stays text; "%%7" keeps its percent sign.
    return tr("<b>Id: </b>%1<br><b>Name: </b>%2<br><b>Unit: </b>%3<br><b>Description: </b>%4<br><b>Type: </b>%5"
              "<br><b>Value dimension: </b>%6<br><b>Format: </b>%%7<br>")
        .arg(QString::number(info.id), esc(info.name), esc(info.unit), esc(info.description), type, dim,
             esc(info.format));
}
