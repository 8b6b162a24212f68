/*
 * Turns the map that a parse read from the Lua global "Orva" into typed records and renders these
 * as HTML for display. The constructor goes through the map once, list by list; small helpers turn
 * a missing value into an empty text, a zero or an empty list, so an incomplete model gives
 * incomplete records and no error. Records remember the file and line that defined them. They are
 * held by raw pointers that the destructor frees, and the detailsText() methods only read them.
 */
#include "ProjectModelData.h"

#include <QObject>

#include <initializer_list>

namespace {

// A missing key gives an empty string, and a number gives its digits: a dim of 3 arrives as "3", a
// form AttributeInfo can parse.
QString text(const QVariantMap& m, const char* k) { return m.value(k).toString(); }
// Gives 0 for a missing or non-numeric value, so a caller cannot tell these from a real 0.
int integer(const QVariantMap& m, const char* k) { return m.value(k).toInt(); }
// Accepts only a variant that really holds a list. Anything else, such as a map or a single
// string, counts as empty, and loops over the result do nothing.
QVariantList list(const QVariantMap& m, const char* k)
{
    const QVariant v = m.value(k);
    return v.type() == QVariant::List ? v.toList() : QVariantList();
}
// Unlike list(), this also takes a single string, which becomes a list of one name.
QStringList names(const QVariantMap& m, const char* k) { return m.value(k).toStringList(); }

// The dimension is passed on as text; the AttributeInfo constructor splits it into rows and
// columns.
QVector<ProjectModelData::AttributeInfo> attributeList(const QVariantMap& m, const char* k)
{
    QVector<ProjectModelData::AttributeInfo> result;
    for (const QVariant& e : list(m, k)) {
        const QVariantMap a = e.toMap();
        result.append({text(a, "id"), text(a, "description"), text(a, "unit"), text(a, "dim")});
    }
    return result;
}

// The kind is 0 for attributes and 1, 2 or 3 for node, cell and gauss data, as passed by fillRule
// in the constructor. Kind 0 reads only source and unit; the other fields keep their defaults.
QVector<ProjectModelData::DataSrcInfo> dataSourceList(const QVariantMap& m, const char* k, int kind)
{
    QVector<ProjectModelData::DataSrcInfo> result;
    for (const QVariant& e : list(m, k)) {
        const QVariantMap d = e.toMap();
        ProjectModelData::DataSrcInfo info;
        info.kind = kind;
        info.src = text(d, "src");
        info.unit = text(d, "unit");
        info.id = info.src;
        if (kind != 0) {
            info.dim = integer(d, "dim");
            info.history = integer(d, "history");
            info.transform = d.value("transform").toBool();
            info.resultDim = text(d, "resultDim");
            // An alias replaces the source as id: src "T" with alias "temp" is listed as "temp",
            // and without an alias as "T". The source itself is kept in src.
            if (!text(d, "alias").isEmpty())
                info.id = text(d, "alias");
        }
        result.append(info);
    }
    return result;
}

// An entry that is not a number becomes 0 instead of being dropped, so the others keep their
// positions.
QVector<double> doubles(const QVariantMap& m, const char* k)
{
    QVector<double> result;
    for (const QVariant& v : list(m, k))
        result.append(v.toDouble());
    return result;
}

// Model texts end up inside HTML, where an unescaped "<" in a description would start a tag.
QString esc(const QString& s) { return s.toHtmlEscaped(); }

// Works for record types with an id member, here attributes and data sources. The result is not
// escaped, so callers pass it through esc().
template <typename T>
QString ids(const QVector<T>& items)
{
    QStringList result;
    for (const T& item : items)
        result << item.id;
    return result.join(", ");
}

// Six significant digits: 0.25 stays "0.25", and 1234567 becomes "1.23457e+06".
QString numbers(const QVector<double>& values)
{
    QStringList result;
    for (double v : values)
        result << QString::number(v, 'g', 6);
    return result.join(", ");
}

QString tr(const char* text) { return QObject::tr(text); }

// Appends one record for each entry of the list under key, in list order; a missing key leaves
// target as it is. The callback allocates the record and target becomes its owner. File name and
// line number are read here because the records of every list need them.
template <typename Record, typename Fill>
void readList(const QVariantMap& orva, const char* key, QVector<Record*>& target, Fill fill)
{
    for (const QVariant& e : list(orva, key)) {
        const QVariantMap m = e.toMap();
        target.append(fill(m, text(m, "fileName"), integer(m, "lineNumber")));
    }
}

// Clears the vector after deleting, so no dangling pointers stay in it.
template <typename Record>
void deleteAll(QVector<Record*>& records)
{
    qDeleteAll(records);
    records.clear();
}

}  // namespace

// Reads a dimension text in one of two forms: "3" sets the rows to 3, and "3x2" sets 3 rows and 2
// columns. Any other text without an "x" leaves the defaults of both members.
ProjectModelData::AttributeInfo::AttributeInfo(QString id, QString description, QString unit, QString dimension)
    : id(id), description(description), unit(unit)
{
    bool ok = false;
    const int n = dimension.toInt(&ok);
    // A text like "3x2" fails as a whole number, which is what leads on to the search for the "x".
    if (ok) {
        rows = n;
        return;
    }
    // Also finds a capital "X". A side that is not a number gives 0.
    const int x = dimension.indexOf('x', 0, Qt::CaseInsensitive);
    if (x >= 0) {
        rows = dimension.left(x).toInt();
        columns = dimension.mid(x + 1).toInt();
    }
}

// One row and one column make a scalar, 3 rows and one column show as "vector (3)". One row with 3
// columns is a matrix (1 x 3), since only a single column counts as a vector.
QString ProjectModelData::AttributeInfo::detailsText() const
{
    QString dimension;
    if (rows == 1 && columns == 1)
        dimension = tr("scalar");
    else if (columns == 1)
        dimension = tr("vector (%1)").arg(rows);
    else
        dimension = tr("matrix (%1 x %2)").arg(rows).arg(columns);
    // Filling the placeholders in a single arg() call matters: with chained calls, a "%2" inside
    // an id or description would be taken for a placeholder. The other detailsText() methods rely
    // on this too.
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Unit: </b>%3<br><b>Dimension: </b>%4")
        .arg(esc(id), esc(description), esc(unit), dimension);
}

QString ProjectModelData::DataSrcInfo::detailsText() const
{
    // Attributes have no alias, filter or transform, so their text stops at id and unit.
    if (kind == 0)
        return tr("<b>Id: </b>%1<br><b>Unit: </b>%2").arg(esc(id), esc(unit));
    // A dim or history below 1, which includes a missing one read as 0, is shown blank and not as
    // a number.
    return tr("<b>Id (alias): </b>%1<br><b>Src: </b>%2<br><b>Unit: </b>%3<br><b>Dim filter: </b>%4"
              "<br><b>History: </b>%5<br><b>Transform function: </b>%6<br><b>Transform dim: </b>%7")
        .arg(esc(id), esc(src), esc(unit), dim < 1 ? QString() : QString::number(dim),
             history < 1 ? QString() : QString::number(history), transform ? tr("Yes") : tr("No"),
             esc(resultDim));
}

QString ProjectModelData::SimData::detailsText() const
{
    return tr("<b>Name: </b>%1<br><b>Description: </b>%2").arg(esc(simName), esc(description));
}

QString ProjectModelData::UserFunctionData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Type: </b>%2").arg(esc(id), esc(type));
}

QString ProjectModelData::NumericalSolverData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Plugin type: </b>%3")
        .arg(esc(id), esc(description), esc(typeName));
}

QString ProjectModelData::SpatialIndexData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Plugin type: </b>%3<br><b>Mesh: </b>%4")
        .arg(esc(id), esc(description), esc(typeName), esc(mesh));
}

QString ProjectModelData::PropertySetData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Plugin type: </b>%3<br><b>Properties: </b>%4")
        .arg(esc(id), esc(description), esc(typeName), esc(ids(properties)));
}

// In initializers like id(id) the outer name is the member and the inner one the parameter. The
// key "BoundaryCondition" is fixed here, so callers pass only file and line.
ProjectModelData::BoundaryConditionData::BoundaryConditionData(QString id, QString description, QString type,
                                                               QString mesh, QString bcType,
                                                               QVector<AttributeInfo> properties,
                                                               QString fileName, int lineNumber)
    : BaseInfo(fileName, lineNumber, "BoundaryCondition"), id(id), description(description), type(type),
      mesh(mesh), bcType(bcType), properties(properties)
{
}

QString ProjectModelData::BoundaryConditionData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Physics type: </b>%3<br><b>Mesh: </b>%4"
              "<br><b>B.c. type: </b>%5<br><b>Properties: </b>%6")
        .arg(esc(id), esc(description), esc(type), esc(mesh), esc(bcType), esc(ids(properties)));
}

// Here typeName is the plugin type and type the physics type. Both are strings side by side, so
// the compiler would not notice if a caller swapped them.
ProjectModelData::PhysicsData::PhysicsData(QString id, QString description, QString typeName, QString type,
                                           QString mesh, QStringList boundaryConditions, QString fileName,
                                           int lineNumber)
    : BaseInfo(fileName, lineNumber, "PhysicalMethod"), id(id), description(description), typeName(typeName),
      type(type), mesh(mesh), boundaryConditions(boundaryConditions)
{
}

QString ProjectModelData::PhysicsData::detailsText() const
{
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Plugin type: </b>%3<br><b>Physics type: </b>%4"
              "<br><b>Mesh: </b>%5<br><b>Boundary conditions: </b>%6")
        .arg(esc(id), esc(description), esc(typeName), esc(type), esc(mesh),
             esc(boundaryConditions.join(", ")));
}

// The key is a parameter because monitor and save rules share this base. The four data source
// lists are not set here; fillRule adds them after construction.
ProjectModelData::RuleData::RuleData(QString key, QString id, QString description, QString mesh,
                                     QString spatialIndex, QString fileName, int lineNumber)
    : BaseInfo(fileName, lineNumber, key), id(id), description(description), mesh(mesh),
      spatialIndex(spatialIndex)
{
}

QString ProjectModelData::RuleData::detailsText() const
{
    QStringList lines;
    // Pairs each label with a pointer to the member list it describes, so the loop below can treat
    // the four lists alike and leave out the empty ones.
    const std::pair<const char*, const QVector<DataSrcInfo>*> groups[] = {
        {"<b>Attributes: </b>%1", &attributes},
        {"<b>Node data: </b>%1", &nodeData},
        {"<b>Cell data: </b>%1", &cellData},
        {"<b>Gauss data: </b>%1", &gaussData}};
    for (const auto& g : groups) {
        if (!g.second->isEmpty())
            lines << tr(g.first).arg(esc(ids(*g.second)));
    }
    // The lines go in unescaped because they already hold tags; their ids were escaped when each
    // line was built.
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Mesh: </b>%3<br><b>Spatial index: </b>%4<br>%5")
        .arg(esc(id), esc(description), esc(mesh), esc(spatialIndex), lines.join("<br>"));
}

// Builds the optional lines first and then puts them below the fixed ones. A property the model
// does not give, read as 0 or as an empty list, gets no line at all.
QString ProjectModelData::MeshData::detailsText() const
{
    QStringList lines;
    // Needs both orders: P = 2 with Q missing reads as 2 and 0 and prints nothing.
    if (hOrderP != 0 && hOrderQ != 0)
        lines << tr("<b>Hierarchical order: </b>P = %1, Q = %2").arg(hOrderP).arg(hOrderQ);
    if (numNodes != 0)
        lines << tr("<b>Number of nodes: </b>%1").arg(numNodes);
    if (numCells != 0)
        lines << tr("<b>Number of cells: </b>%1").arg(numCells);
    // The value is built before the call even if it is not shown, so presence is passed
    // separately. Names from the model must come in already escaped, as this adds them unchanged.
    auto add = [&lines](const char* tpl, const QString& value, bool present) {
        if (present)
            lines << tr(tpl).arg(value);
    };
    add("<b>Cell types: </b>%1", esc(cellTypes.join(", ")), !cellTypes.isEmpty());
    add("<b>Regular node origin: </b>[%1]", numbers(nodeOrigin), !nodeOrigin.isEmpty());
    add("<b>Regular node count: </b>[%1]", numbers(nodeCount), !nodeCount.isEmpty());
    add("<b>Regular node spacing: </b>[%1]", numbers(nodeSpacing), !nodeSpacing.isEmpty());
    QStringList wraps;
    for (bool w : nodeWrap)
        wraps << (w ? "true" : "false");
    add("<b>Regular node wraping: </b>[%1]", wraps.join(", "), !nodeWrap.isEmpty());
    add("<b>State variables: </b>%1", esc(stateVars.join(", ")), !stateVars.isEmpty());
    add("<b>Property sets: </b>%1", esc(cellProperties.join(", ")), !cellProperties.isEmpty());
    add("<b>Node attributes: </b>%1", esc(ids(nodeAttributes)), !nodeAttributes.isEmpty());
    add("<b>Cell attributes: </b>%1", esc(ids(cellAttributes)), !cellAttributes.isEmpty());
    add("<b>Gauss attributes: </b>%1", esc(ids(gaussAttributes)), !gaussAttributes.isEmpty());
    add("<b>Named edges: </b>%1", esc(boundaryEdgeData.join(", ")), !boundaryEdgeData.isEmpty());
    add("<b>Named faces: </b>%1", esc(boundaryFaceData.join(", ")), !boundaryFaceData.isEmpty());
    add("<b>Node sets: </b>%1", esc(nodeSetData.join(", ")), !nodeSetData.isEmpty());
    // The overload of arg() that takes several values accepts only strings, hence the conversion
    // of the dimension.
    return tr("<b>Id: </b>%1<br><b>Description: </b>%2<br><b>Plugin type: </b>%3<br><b>Dimension: </b>%4"
              "<br><b>Coordinates unit: </b>%5<br>%6")
        .arg(esc(id), esc(description), esc(typeName), QString::number(coordinateDim), esc(coordinateUnit),
             lines.join("<br>"));
}

// Copies what it needs out of the map, so the records do not depend on it afterwards. The keys
// must match the names used in the Lua tables: a mistyped one raises no error and just leaves a
// list or field empty.
ProjectModelData::ProjectModelData(const QVariantMap& orva)
{
    const QVariantMap s = orva.value("SimulationInfo").toMap();
    simData = new SimData(text(s, "fileName"), integer(s, "lineNumber"), "Simulation");
    simData->simName = text(s, "name");
    simData->description = text(s, "description");

    readList(orva, "StateVarList", stateVars, [](const QVariantMap& e, QString file, int line) {
        auto* r = new StateVarData(file, line, "StateVar");
        r->attribute = AttributeInfo(text(e, "id"), text(e, "description"), text(e, "unit"), text(e, "dim"));
        return r;
    });
    readList(orva, "UserFunctionList", userFunctions, [](const QVariantMap& e, QString file, int line) {
        // Any type other than "node", a missing one included, is filed as a cell function.
        auto* r = new UserFunctionData(file, line, text(e, "type") == "node" ? "NodeFunction" : "CellFunction");
        r->id = text(e, "id");
        r->type = text(e, "type");
        return r;
    });
    readList(orva, "PropertySetList", propertySets, [](const QVariantMap& e, QString file, int line) {
        auto* r = new PropertySetData(file, line, "PropertySet");
        r->id = text(e, "id");
        r->description = text(e, "description");
        r->typeName = text(e, "typeName");
        r->properties = attributeList(e, "properties");
        return r;
    });
    readList(orva, "MeshList", meshes, [](const QVariantMap& e, QString file, int line) {
        auto* r = new MeshData(file, line, "Mesh");
        r->id = text(e, "id");
        r->description = text(e, "description");
        r->typeName = text(e, "typeName");
        r->coordinateDim = integer(e, "coordinateDim");
        r->coordinateUnit = text(e, "coordinateUnit");
        r->stateVars = names(e, "stateVars");
        r->cellProperties = names(e, "cellProperties");
        r->cellTypes = names(e, "cellTypes");
        r->numNodes = integer(e, "numNodes");
        r->numCells = integer(e, "numCells");
        r->nodeAttributes = attributeList(e, "nodeAttributes");
        r->cellAttributes = attributeList(e, "cellAttributes");
        r->gaussAttributes = attributeList(e, "gaussAttributes");
        r->boundaryEdgeData = names(e, "boundaryEdgeData");
        r->boundaryFaceData = names(e, "boundaryFaceData");
        r->nodeSetData = names(e, "nodeSetData");
        // Expected as a table with the keys P and Q. In any other form both orders become 0, which
        // detailsText() leaves out.
        const QVariant h = e.value("hOrder");
        const QVariantMap hOrder = h.type() == QVariant::Map ? h.toMap() : QVariantMap();
        r->hOrderP = integer(hOrder, "P");
        r->hOrderQ = integer(hOrder, "Q");
        r->nodeOrigin = doubles(e, "nodeOrigin");
        // Counts are kept as doubles like origin and spacing, so the same helpers read and print
        // all three; 11 still prints as "11".
        r->nodeCount = doubles(e, "nodeCount");
        r->nodeSpacing = doubles(e, "nodeSpacing");
        for (const QVariant& w : list(e, "nodeWrap"))
            r->nodeWrap.append(w.toBool());
        return r;
    });
    readList(orva, "SpatialIndexList", spatialIndices, [](const QVariantMap& e, QString file, int line) {
        auto* r = new SpatialIndexData(file, line, "SpatialIndex");
        r->id = text(e, "id");
        r->description = text(e, "description");
        r->typeName = text(e, "typeName");
        r->mesh = text(e, "mesh");
        return r;
    });
    readList(orva, "BoundaryConditionsList", boundaryConditions, [](const QVariantMap& e, QString file, int line) {
        // The arguments follow the order of the constructor: type is the physics type, bcType the
        // kind of condition.
        return new BoundaryConditionData(text(e, "id"), text(e, "description"), text(e, "type"), text(e, "mesh"),
                                         text(e, "bcType"), attributeList(e, "properties"), file, line);
    });
    readList(orva, "NumericalSolverList", numericalSolvers, [](const QVariantMap& e, QString file, int line) {
        auto* r = new NumericalSolverData(file, line, "NumericalSolver");
        r->id = text(e, "id");
        r->description = text(e, "description");
        r->typeName = text(e, "typeName");
        return r;
    });
    readList(orva, "PhysicalMethodList", physics, [](const QVariantMap& e, QString file, int line) {
        return new PhysicsData(text(e, "id"), text(e, "description"), text(e, "typeName"), text(e, "type"),
                               text(e, "mesh"), names(e, "boundaryConditions"), file, line);
    });
    // Shared by both rule lists through their common base. The kind passed here decides which
    // fields are read and how detailsText() shows them, so the numbers must stay in step with
    // dataSourceList().
    auto fillRule = [](RuleData* r, const QVariantMap& e) {
        r->attributes = dataSourceList(e, "attributes", 0);
        r->nodeData = dataSourceList(e, "nodeData", 1);
        r->cellData = dataSourceList(e, "cellData", 2);
        r->gaussData = dataSourceList(e, "gaussData", 3);
    };
    // Captures by reference to reach fillRule, which is fine because readList() runs the callback
    // before it returns.
    readList(orva, "MonitorRuleList", monitorRules, [&](const QVariantMap& e, QString file, int line) {
        auto* r = new MonitorRuleData(text(e, "id"), text(e, "description"), text(e, "mesh"),
                                      text(e, "spatialIndex"), file, line);
        fillRule(r, e);
        return r;
    });
    readList(orva, "SaveRuleList", saveRules, [&](const QVariantMap& e, QString file, int line) {
        auto* r = new SaveRuleData(text(e, "id"), text(e, "description"), text(e, "mesh"),
                                   text(e, "spatialIndex"), file, line);
        fillRule(r, e);
        return r;
    });
}

// Frees the records, so pointers taken from these lists must not be kept longer than this object.
// A record list added to the constructor needs its own line here, as the vectors do not delete
// what they point to.
ProjectModelData::~ProjectModelData()
{
    delete simData;
    deleteAll(stateVars);
    deleteAll(userFunctions);
    deleteAll(propertySets);
    deleteAll(meshes);
    deleteAll(spatialIndices);
    deleteAll(boundaryConditions);
    deleteAll(numericalSolvers);
    deleteAll(physics);
    deleteAll(monitorRules);
    deleteAll(saveRules);
}
