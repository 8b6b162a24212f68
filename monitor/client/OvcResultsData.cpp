/*
 * Collects the tracked values of a simulation as growing columns and keeps the list of graphics
 * that can be drawn from them. Signals of the shared client data drive it: the rule descriptions
 * size the series table and create the graphics, index data names the lines of indexed series, and
 * each value record is then appended to its series. The rule descriptions must come first, since
 * records with an id outside the table are dropped. The columns of an ordinary series are created
 * by its first usable record, so an indexed series needs its index before that. Counts and sizes
 * from the server are checked before they size anything.
 */
#include "OvcResultsData.h"

#include "OvCommClientData.h"

namespace {

// Columns a server may announce for one series; more would exhaust the monitor.
constexpr qint64 kMaxColumns = qint64(1) << 24;

// The getters return references, so their empty result needs static storage.
const QVector<double>& emptyVector()
{
    static const QVector<double> empty;
    return empty;
}

}  // namespace

// These fixed graphics come first in the list, and ruleDataAvailable reaches the iteration and
// error graphics by positions 1 and 2, so their order matters.
OvcResultsData::OvcResultsData()
{
    _graphics.append(new GraphicsData{tr("Execution x Simulation time"), tr("Time"), tr("Execution time (s)"),
                                      QStringList(), -1, -1});
    _graphics.append(new GraphicsData{tr("Number of iterations"), tr("Time"), tr("Number of iterations"),
                                      QStringList{"fem.iteration"}, -2, -1});
    _graphics.append(
        new GraphicsData{tr("Iteration error"), tr("Iteration"), tr("Error"), QStringList{"fem.error"}, -3, -1});
}

OvcResultsData::~OvcResultsData()
{
    // The list owns its graphics, including those that addGraphic appends.
    qDeleteAll(_graphics);
}

void OvcResultsData::setSimulationData(QSharedPointer<OvCommClientData> data)
{
    _simulationData = data;
    if (!data)
        return;
    OvCommClientData* cache = data.data();
    connect(cache, &OvCommClientData::simulationInfoAvailable, this, &OvcResultsData::simulationInfoAvailable);
    connect(cache, &OvCommClientData::simulationTrackedDataInfoUpdated, this,
            &OvcResultsData::simulationTrackedDataInfoUpdated);
    connect(cache, &OvCommClientData::simulationRuleDataAvailable, this, &OvcResultsData::ruleDataAvailable);
    connect(cache, &OvCommClientData::trackedDataReceived, this, &OvcResultsData::newTrackedData);
    connect(cache, &OvCommClientData::trackedIndexDataAvailable, this, &OvcResultsData::newTrackedIndexData);
}

// An unknown id yields a shared empty series instead of an error. Don't keep the reference across
// ruleDataAvailable, which resizes the table.
const OvcResultsData::TrackedData& OvcResultsData::simTrackedData(int trackId) const
{
    static const TrackedData none;
    return trackId >= 0 && trackId < _trackedData.size() ? _trackedData[trackId] : none;
}

// The index type runs from 0 to 2 and is one less than the type in a series description: a series
// of type 1 uses index type 0.
const OvCommClientTrackedIndexData& OvcResultsData::simRuleIndexData(int ruleId, int indexType) const
{
    static const OvCommClientTrackedIndexData invalid;
    if (indexType < 0 || indexType > 2)
        return invalid;
    const QVector<OvCommClientTrackedIndexData>& kind = _ruleIndexData[indexType];
    return ruleId >= 0 && ruleId < kind.size() ? kind[ruleId] : invalid;
}

const QVector<double>& OvcResultsData::simTimeData() const
{
    return _timeTrackId >= 0 ? _trackedData[_timeTrackId].times : emptyVector();
}

// The time series is special: its times hold simulation time and its single column holds execution
// time.
const QVector<double>& OvcResultsData::simExecTimeData() const
{
    if (_timeTrackId < 0 || _trackedData[_timeTrackId].values.isEmpty())
        return emptyVector();
    return _trackedData[_timeTrackId].values[0];
}

double OvcResultsData::currentTime() const
{
    const QVector<double>& times = simTimeData();
    return times.isEmpty() ? 0.0 : times.last();
}

double OvcResultsData::currentExecutionTime() const
{
    const QVector<double>& times = simExecTimeData();
    return times.isEmpty() ? 0.0 : times.last();
}

// Gives 0 for a description that cannot be used and also for a series without columns. The product
// is taken in 64 bits: 3 x 3 gives 9, while 70000 x 70000 gives 4900000000, which exceeds the
// limit and becomes 0 instead of wrapping.
qint64 OvcResultsData::columnsPerLine(const OvCommClientTrackedRuleDataInfo& info) const
{
    if (info.type < 0 || info.type > 3)
        return 0;
    const qint64 columns = qint64(info.nlin) * qint64(info.ncol);
    return columns < 0 || columns > kMaxColumns ? 0 : columns;
}

void OvcResultsData::ruleDataAvailable()
{
    const int n = _simulationData->simNumTrackedData();
    _trackedData.resize(n);
    // adjustTrackedDataSize finds the description of a series through this id.
    for (int i = 0; i < n; ++i)
        _trackedData[i].trackId = i;
    for (int i = 0; i < n; ++i) {
        const OvCommClientTrackedRuleDataInfo& info = _simulationData->simTrackedDataInfo(i);
        // Only a series of type 0 whose id equals its position can take one of the special roles,
        // and the first match for each name keeps it.
        if (info.type != 0 || info.id != i)
            continue;
        if (_timeTrackId == -1 && info.name == QLatin1String("time")) {
            _timeTrackId = info.id;
            // The time series gets its column here because newTrackedData handles it before the
            // step that sizes other series.
            _trackedData[i].values.resize(1);
        } else if (_iterationTrackId == -1 && info.name == QLatin1String("fem.iteration")) {
            _iterationTrackId = info.id;
            _graphics[1]->trackId = info.id;
        } else if (_errorTrackId == -1 && info.name == QLatin1String("fem.error")) {
            _errorTrackId = info.id;
            _graphics[2]->trackId = info.id;
        }
    }
    // A rule count from the server drives this loop: it stops at the last announced series.
    int j = 0;
    // Series are numbered on across rules: if rule 0 has two sources, they are series 0 and 1, and
    // rule 1 starts at series 2.
    for (int r = 0; r < _simulationData->simNumRules() && j < n; ++r) {
        const auto& rule = _simulationData->simRuleInfo(r);
        for (int k = 0; k < rule.numDataSrcs && j < n; ++k, ++j)
            addGraphic(rule.name, _simulationData->simTrackedDataInfo(j));
    }
    emit simulationRuleDataAvailable();
}

void OvcResultsData::addGraphic(QString ruleName, const OvCommClientTrackedRuleDataInfo& info)
{
    auto* graphic = new GraphicsData;
    graphic->title = QStringLiteral("%1 (%2)").arg(ruleName, info.name);
    graphic->yAxisTitle = info.name;
    if (!info.unit.isEmpty())
        graphic->yAxisTitle += QStringLiteral(" (%1)").arg(info.unit);
    graphic->xAxisTitle = tr("Time (s)");
    graphic->trackId = info.id;
    graphic->ruleId = info.ruleId;
    _graphics.append(graphic);
    // Series of type 0 can be named at once. Indexed ones need the line names of their index, so
    // newTrackedData fills them in later.
    if (info.type == 0 && columnsPerLine(info) > 0)
        addGraphicSeries(graphic, nullptr);
}

void OvcResultsData::addGraphicSeries(GraphicsData* graphic, const OvCommClientTrackedIndexData* index)
{
    const OvCommClientTrackedRuleDataInfo& info = _simulationData->simTrackedDataInfo(graphic->trackId);
    const qint64 c = columnsPerLine(info);
    const int lines = index ? index->numLines() : 1;
    // Each factor is bounded before the 64-bit product, so the comparison cannot overflow.
    if (lines < 1 || c < 1 || c * lines > kMaxColumns)
        return;
    // Names go line by line, with columns counted from 1: lines A and B with 3 columns give A [1],
    // A [2], A [3], B [1], B [2], B [3].
    for (int l = 0; l < lines; ++l) {
        const QString base = index ? index->lineStr(l) : info.name;
        for (qint64 k = 0; k < c; ++k)
            graphic->series << (c == 1 ? base : base + QStringLiteral(" [%1]").arg(k + 1));
    }
}

void OvcResultsData::adjustTrackedDataSize(TrackedData& data)
{
    const OvCommClientTrackedRuleDataInfo& info = _simulationData->simTrackedDataInfo(data.trackId);
    qint64 size = columnsPerLine(info);
    // An indexed series needs its columns once per index line: 9 columns and 4 lines make 36.
    if (info.type > 0)
        size *= simRuleIndexData(info.ruleId, info.type - 1).numLines();
    // A total above the limit leaves no columns at all, and newTrackedData then drops the record.
    data.values.resize(size > kMaxColumns ? 0 : int(size));
}

void OvcResultsData::newTrackedIndexData(int ruleId, const OvCommClientTrackedIndexData& data, qint64)
{
    const int kind = data.isValid() ? data.indexType() : -1;
    if (kind < 0 || kind > 2)
        return;
    // The table for each index type is created on first use, with one slot per rule; a later index
    // for the same rule replaces the earlier one.
    QVector<OvCommClientTrackedIndexData>& vector = _ruleIndexData[kind];
    if (vector.isEmpty())
        vector.resize(_simulationData->simNumRules());
    if (ruleId < 0 || ruleId >= vector.size())
        return;
    vector[ruleId] = data;
    emit trackedIndexDataAvailable(ruleId, kind);
}

void OvcResultsData::newTrackedData(const QList<OvCommClientTrackedData>& data, qint64 elapsedTime)
{
    for (const OvCommClientTrackedData& d : data) {
        if (d.id < 0 || d.id >= _trackedData.size())
            continue;
        TrackedData& td = _trackedData[d.id];
        if (d.id == _timeTrackId) {
            // A time record must hold exactly one number, so times and execution times always grow
            // together.
            if (d.values.size() != 1)
                continue;
            // Scales by 1000 to the seconds shown on the axis: 2500 becomes 2.5.
            const double execTime = elapsedTime / 1000.0;
            td.times.append(d.values[0]);
            td.values[0].append(execTime);
            td.minValue = qMin(td.minValue, execTime);
            td.maxValue = qMax(td.maxValue, execTime);
            emit trackedDataReceived(d.id);
            continue;
        }
        const OvCommClientTrackedRuleDataInfo& info = _simulationData->simTrackedDataInfo(d.id);
        // Sizing and naming happen only while the series has no columns, normally at its first
        // record.
        if (td.values.isEmpty()) {
            adjustTrackedDataSize(td);
            // An indexed series whose index has not come yet cannot place its numbers (times and
            // columns would drift apart), nor can a description the server got wrong: the record
            // is dropped. A text series has no columns and keeps its times.
            const bool textSeries = info.type == 0 && qint64(info.nlin) * qint64(info.ncol) == 0;
            if (td.values.isEmpty() && !textSeries)
                continue;
            const OvCommClientTrackedIndexData* index =
                info.type != 0 ? &simRuleIndexData(info.ruleId, info.type - 1) : nullptr;
            // Skips the fixed graphics and names the series of those still waiting for this id.
            for (int g = _numSpecialGraphics; g < _graphics.size(); ++g) {
                GraphicsData* graphic = _graphics[g];
                if (graphic->trackId == d.id && graphic->series.isEmpty())
                    addGraphicSeries(graphic, index);
            }
        }
        // Records carry no time of their own: each gets the latest simulation time received, or 0
        // before the first one, so a time record must precede the values that belong to it.
        td.times.append(currentTime());
        // Numbers beyond the known columns are ignored, so a record that is too long cannot write
        // outside the table.
        const int stored = qMin(d.values.size(), td.values.size());
        for (int i = 0; i < stored; ++i) {
            td.values[i].append(d.values[i]);
            td.minValue = qMin(td.minValue, d.values[i]);
            td.maxValue = qMax(td.maxValue, d.values[i]);
        }
        emit trackedDataReceived(d.id);
    }
}
