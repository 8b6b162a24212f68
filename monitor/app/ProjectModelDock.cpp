#include "ProjectModelDock.h"

#include "DockForm.h"
#include "Project.h"
#include "ProjectModelData.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using Data = ProjectModelData;

QTreeWidgetItem* item(QTreeWidgetItem* parent, const QString& text)
{
    return new QTreeWidgetItem(parent, QStringList{text});
}

template <typename T>
QTreeWidgetItem* dataItem(QTreeWidgetItem* parent, const QString& text, const T* data)
{
    QTreeWidgetItem* i = item(parent, text);
    i->setData(0, Qt::UserRole, QVariant::fromValue(data));
    return i;
}

QTreeWidgetItem* recordItem(QTreeWidgetItem* parent, const Data::BaseInfo* record)
{
    return dataItem(parent, record->name(), record);
}

void attributeItems(QTreeWidgetItem* parent, const QVector<Data::AttributeInfo>& attributes)
{
    for (const Data::AttributeInfo& a : attributes)
        dataItem(parent, a.name(), &a);
}

template <typename Record>
const Data::BaseInfo* findByName(const QVector<Record*>& records, const QString& name)
{
    for (const Record* r : records) {
        if (r->name() == name)
            return r;
    }
    return nullptr;
}

template <typename Record>
void nameItems(QTreeWidgetItem* section, const QString& title, const QStringList& names,
               const QVector<Record*>* records)
{
    if (names.isEmpty())
        return;
    QTreeWidgetItem* group = item(section, title);
    for (const QString& n : names) {
        const Data::BaseInfo* record = records ? findByName(*records, n) : nullptr;
        if (record)
            dataItem(group, n, record);
        else
            item(group, n);
    }
}

void attributeGroup(QTreeWidgetItem* parent, const QString& title, const QVector<Data::AttributeInfo>& attributes)
{
    if (!attributes.isEmpty())
        attributeItems(item(parent, title), attributes);
}

void dataSourceGroup(QTreeWidgetItem* parent, const QString& title, const QVector<Data::DataSrcInfo>& sources)
{
    if (sources.isEmpty())
        return;
    QTreeWidgetItem* group = item(parent, title);
    for (const Data::DataSrcInfo& s : sources)
        dataItem(group, s.name(), &s);
}

const Data::BaseInfo* baseInfo(QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).value<const Data::BaseInfo*>() : nullptr;
}

}  // namespace

ProjectModelDock::ProjectModelDock(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    const DockForm form = buildDockForm(this, "ProjectModelDock", QSize(328, 597), tr("Project model"));
    _gotoBtn = addDockToolButton(form, "gotoBtn", ":/model/icons/modelGoto.png", tr("Go to selected object"));
    QToolButton* expand =
        addDockToolButton(form, "expandTreeBtn", ":/model/icons/modelExpand.png", tr("Expand all tree branches"));
    QToolButton* collapse = addDockToolButton(form, "collapseTreeBtn", ":/model/icons/modelCollapse.png",
                                              tr("Collapse all tree branches"));
    form.frameLayout->addStretch();
    _modelTree = new QTreeWidget;
    _modelTree->setObjectName("modelTree");
    _detailsTed = new QTextEdit;
    addTreeAndDetails(form, _modelTree, _detailsTed, _detailsTed);
    setTabOrder(_gotoBtn, expand);
    setTabOrder(expand, collapse);
    setTabOrder(collapse, _modelTree);
    setTabOrder(_modelTree, _detailsTed);

    connect(expand, &QToolButton::clicked, _modelTree, &QTreeWidget::expandAll);
    connect(collapse, &QToolButton::clicked, _modelTree, &QTreeWidget::collapseAll);
    connect(_gotoBtn, &QToolButton::clicked, this, &ProjectModelDock::gotoRequested);
    connect(_modelTree, &QTreeWidget::currentItemChanged, this, &ProjectModelDock::currentItemChanged);
    connect(_modelTree, &QTreeWidget::itemActivated, this, &ProjectModelDock::itemActivated);
}

void ProjectModelDock::setProject(Project* prj)
{
    if (prj == project)
        return;
    if (project)
        project->disconnect(this);
    project = prj;
    if (project) {
        connect(project, &Project::modelCleared, _modelTree, &QTreeWidget::clear);
        connect(project, &Project::modelLoaded, this, &ProjectModelDock::updateModelTree);
    }
    updateModelTree();
}

void ProjectModelDock::updateModelTree()
{
    _modelTree->clear();
    _detailsTed->clear();
    _gotoBtn->setEnabled(false);
    const Data* model = project ? project->modelData() : nullptr;
    if (!model)
        return;
    auto* sim = new QTreeWidgetItem(_modelTree, QStringList{tr("Simulation")});
    sim->setData(0, Qt::UserRole, QVariant::fromValue<const Data::BaseInfo*>(model->simData));
    QTreeWidgetItem* stateVars = item(sim, tr("State variables"));
    QTreeWidgetItem* userFunctions = item(sim, tr("User functions"));
    QTreeWidgetItem* propertySets = item(sim, tr("Property sets"));
    QTreeWidgetItem* meshes = item(sim, tr("Meshes"));
    QTreeWidgetItem* spatialIndices = item(sim, tr("Spatial indices"));
    QTreeWidgetItem* boundaryConditions = item(sim, tr("Boundary conditions"));
    QTreeWidgetItem* solvers = item(sim, tr("Numerical solvers"));
    QTreeWidgetItem* physics = item(sim, tr("Physics"));
    QTreeWidgetItem* monitorRules = item(sim, tr("Monitor rules"));
    QTreeWidgetItem* saveRules = item(sim, tr("Save rules"));

    for (const Data::StateVarData* r : model->stateVars)
        recordItem(stateVars, r);
    for (const Data::UserFunctionData* r : model->userFunctions)
        recordItem(userFunctions, r);
    for (const Data::PropertySetData* r : model->propertySets)
        attributeItems(recordItem(propertySets, r), r->properties);
    for (const Data::MeshData* r : model->meshes) {
        QTreeWidgetItem* mesh = recordItem(meshes, r);
        nameItems(mesh, tr("State variables"), r->stateVars, &model->stateVars);
        nameItems(mesh, tr("Property sets"), r->cellProperties, &model->propertySets);
        attributeGroup(mesh, tr("Node attributes"), r->nodeAttributes);
        attributeGroup(mesh, tr("Cell attributes"), r->cellAttributes);
        attributeGroup(mesh, tr("Gauss attributes"), r->gaussAttributes);
        const QVector<Data::StateVarData*>* none = nullptr;
        nameItems(mesh, tr("Named edges"), r->boundaryEdgeData, none);
        nameItems(mesh, tr("Named faces"), r->boundaryFaceData, none);
        nameItems(mesh, tr("Node sets"), r->nodeSetData, none);
    }
    for (const Data::SpatialIndexData* r : model->spatialIndices)
        recordItem(spatialIndices, r);
    for (const Data::BoundaryConditionData* r : model->boundaryConditions)
        attributeItems(recordItem(boundaryConditions, r), r->properties);
    for (const Data::NumericalSolverData* r : model->numericalSolvers)
        recordItem(solvers, r);
    for (const Data::PhysicsData* r : model->physics)
        recordItem(physics, r);
    auto addRule = [this](QTreeWidgetItem* section, const Data::RuleData* r) {
        QTreeWidgetItem* rule = recordItem(section, r);
        dataSourceGroup(rule, tr("Attributes"), r->attributes);
        dataSourceGroup(rule, tr("Node data"), r->nodeData);
        dataSourceGroup(rule, tr("Cell data"), r->cellData);
        dataSourceGroup(rule, tr("Gauss data"), r->gaussData);
    };
    for (const Data::MonitorRuleData* r : model->monitorRules)
        addRule(monitorRules, r);
    for (const Data::SaveRuleData* r : model->saveRules)
        addRule(saveRules, r);
    sim->setExpanded(true);
    _modelTree->setCurrentItem(sim);
}

void ProjectModelDock::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    _gotoBtn->setEnabled(false);
    if (!current) {
        _detailsTed->clear();
        return;
    }
    const QVariant data = current->data(0, Qt::UserRole);
    if (const Data::BaseInfo* record = data.value<const Data::BaseInfo*>()) {
        _detailsTed->setText(record->detailsText());
        _gotoBtn->setEnabled(true);
    } else if (const Data::AttributeInfo* attribute = data.value<const Data::AttributeInfo*>()) {
        _detailsTed->setText(attribute->detailsText());
    } else if (const Data::DataSrcInfo* source = data.value<const Data::DataSrcInfo*>()) {
        _detailsTed->setText(source->detailsText());
    } else {
        _detailsTed->setText(QString());
    }
}

void ProjectModelDock::gotoRequested()
{
    itemActivated(_modelTree->currentItem(), 0);
}

void ProjectModelDock::itemActivated(QTreeWidgetItem* item, int)
{
    if (const Data::BaseInfo* record = baseInfo(item))
        emit modelObjectActivated(record->fileName, record->lineNumber, record->key);
}
