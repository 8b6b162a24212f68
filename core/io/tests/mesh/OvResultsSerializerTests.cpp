// The results serializer drives a recording writer: call order, states
// oldest first, the state rule and the XDMF type's refusal.

#include "io/OvFileWriter.h"
#include "io/OvMeditFileFormat.h"
#include "io/OvNfFileFormat.h"
#include "io/OvResultsSerializer.h"
#include "IoTestSupport.h"
#include "model/OvSimulationData.h"
#include "results/OvResultsData.h"
#include "OvLogTestFixture.h"
#include "OvTestMesh.h"

#include <memory>

namespace {

// Records each call with what it is given; node results with the value of
// node 0 of each accessor.
class RecordingWriter : public OvFileWriter
{
public:
    // Keeps both pointers as given. The list and the format are members of the test fixture and
    // have to outlive the writer.
    RecordingWriter(QStringList* calls, OvFileFormat* format)
        : OvFileWriter(ovTestMeshLogger()), _calls(calls), _format(format)
    {
    }
    // Everything goes into one string, so a test compares a call and its arguments at once. The
    // flag multiple prints as 0 or 1: "prepareResultsFile out 1 0 -1 1" stands for one node value,
    // no cell value, rule set -1 and several results.
    bool prepareResultsFile(const QString& name, const OvSimulationData*, OvMesh*, const QMap<QString, QVariant>&,
                            int numNode, int numCell, int ruleSet, bool multiple) override
    {
        *_calls << QString("prepareResultsFile %1 %2 %3 %4 %5").arg(name).arg(numNode).arg(numCell).arg(ruleSet).arg(multiple);
        return true;
    }
    // Returns false and records nothing, as saveGeometry, saveDiscontinuities and saveData do, so
    // a call to one of these four leaves no entry in the list.
    bool prepareFile(const QString&, const OvSimulationData*, OvMeshSaveData*, const QMap<QString, QVariant>&, bool,
                     bool, bool, int, const QString&) override
    {
        return false;
    }
    // Succeeds without an entry, so the expected call lists hold no step starts.
    bool beginStep(int, double) override { return true; }
    bool saveGeometry(OvValueAccessor*, const double*, const double*) override { return false; }
    bool saveDiscontinuities(const QList<OvDiscontinuitySet*>&, int, UnitConverter*, const double*,
                             const double*) override
    {
        return false;
    }
    bool saveData(const QVector<OvResultNodeDataSrc*>&, const QVector<OvResultCellDataSrc*>&,
                  const QVector<OvResultGaussDataSrc*>&, int, const QVector<int>&) override
    {
        return false;
    }
    bool saveNodes(OvMesh*, OvValueAccessor*, const QList<double>& scales, const QList<double>&) override
    {
        *_calls << QString("saveNodes %1").arg(scales.size());
        return true;
    }
    bool saveCells(OvCellMesh*) override
    {
        *_calls << "saveCells";
        return true;
    }
    bool saveNodeResults(OvMesh*, const QList<OvValueAccessor*>& accessors, int iteration, double time,
                         bool split) override
    {
        QStringList values;
        // Node 0 can stand for the whole set, because the fixture gives all nodes of a state the
        // same value.
        for (OvValueAccessor* a : accessors)
            values << QString::number(a->scalarValue(0));
        *_calls << QString("saveNodeResults %1 %2 %3 %4").arg(iteration).arg(time).arg(split).arg(values.join(','));
        return true;
    }
    bool closeFile(bool removeFiles) override
    {
        *_calls << QString("closeFile %1").arg(removeFiles);
        return true;
    }
    void flush() override { *_calls << "flush"; }
    OvFileFormat* fileFormat() override { return _format; }

private:
    QStringList* _calls;
    OvFileFormat* _format;
};

}  // namespace

// Stands at global scope, between the unnamed namespaces: inside one of them it would be another
// type, which no header could name.
class OvResultsSerializerTestAccess
{
public:
    static OvResultsSerializer* make(OvFileWriter* writer)
    {
        // The type name is "nf" even when the writer reports another format, which is why the
        // refusal of the Medit format is logged for file type 'nf'.
        return new OvResultsSerializer("nf", writer, ovTestMeshLogger());
    }
};

namespace {

// A quad over 4 nodes; p keeps three states (current 3, then 2, 1 at times
// 30, 20, 10); q keeps two (current 7, then 6).
class ResultsSerializerTest : public OvLogTest
{
protected:
    ResultsSerializerTest()
    {
        // The nodes are numbered row by row, (0,0), (1,0), (0,1), (1,1), so the cell lists 0, 1,
        // 3, 2 to go round the square.
        for (int i = 0; i < 4; ++i)
            mesh.addNode(i % 2, i / 2);
        mesh.addCell(OV_QUAD4, {0, 1, 3, 2});
        addValue("p", 3, {1, 2, 3});
        addValue("q", 2, {6, 7});
        // States count back from the current one: s = 0 gets time 30, s = 1 gets 20 and s = 2 gets
        // 10. q is given no times.
        for (int s = 0; s < 3; ++s)
            mesh.setNodeValueStateTime("p", s, 30.0 - 10.0 * s);
    }
    // Takes the values oldest first. ASSERT_TRUE returns from a void function, so it can stand
    // here but not in the constructor; a failure ends this call only.
    void addValue(const char* id, int history, const QVector<double>& states)
    {
        auto* info = new OvValueInfo(id, "", Unit(), OV_VK_NODE_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        info->setHistory(history);
        ASSERT_TRUE(mesh.addNodeValueSet(info, -1, -1));
        OvValueSet* set = mesh.nodeValueSets().last();
        for (int k = 0; k < states.size(); ++k) {
            // A save moves the current values one state back before the loop overwrites them. The
            // first value needs none: for {1, 2, 3} two saves leave 3 current, 2 as state 1 and 1
            // as state 2.
            if (k > 0) {
                ASSERT_TRUE(set->saveState(OvValueSet::Copy, ovTestMeshLogger()));
            }
            std::unique_ptr<OvValueAccessor> a(mesh.nodeValueAccessor(id, Unit(), ovTestMeshLogger()));
            for (int n = 0; n < mesh.numNodes(); ++n)
                a->setScalarValue(n, states[k]);
        }
    }
    std::unique_ptr<OvResultsSerializer> make(OvFileFormat* format)
    {
        return std::unique_ptr<OvResultsSerializer>(
            OvResultsSerializerTestAccess::make(new RecordingWriter(&calls, format)));
    }
    OvTestMesh mesh{2};
    NfFormat nf;
    MeditFormat medit;
    QStringList calls;
};

TEST_F(ResultsSerializerTest, AllStatesAreWrittenOldestFirst)
{
    auto s = make(&nf);
    ASSERT_TRUE(s->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, "out", {{"allStates", true}}));
    // Iterations are numbered from the oldest state up: 1 is state 2 with time 10 and value 1,
    // while 3 is the current state with time 30 and value 3. Nodes and cells go out once, before
    // the results.
    EXPECT_EQ(calls, QStringList({"prepareResultsFile out 1 0 -1 1", "saveNodes 2", "saveCells", "flush",
                                  "saveNodeResults 1 10 0 1", "saveNodeResults 2 20 0 2",
                                  "saveNodeResults 3 30 0 3", "closeFile 0"}));
}

TEST_F(ResultsSerializerTest, StateBeyondTheStoredOnesSavesTheCurrentState)
{
    auto s = make(&nf);
    ASSERT_TRUE(s->saveMeshDataToFile(nullptr, &mesh, {"p", "q"}, {}, Unit(), {}, {}, "out", {{"state", 2}}));
    // p has a state 2 (value 1); q has two states, so its current value 7
    EXPECT_TRUE(calls.contains("saveNodeResults 1 0 0 1,7")) << calls.join('|').toStdString();
    // The list is shared by both saves, so it is emptied to leave only the entries of the second.
    calls.clear();
    ASSERT_TRUE(s->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, "out", {{"state", -1}}));
    EXPECT_TRUE(logged("Invalid state number will be ignored while saving data."));
    EXPECT_TRUE(calls.contains("saveNodeResults 1 0 0 3"));
}

TEST_F(ResultsSerializerTest, RefusalsAndUnknownIds)
{
    auto s = make(&medit);
    EXPECT_FALSE(s->prepareFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, "out", {}));
    EXPECT_TRUE(logged("File type 'nf' does not support multiple result sets."));
    auto t = make(&nf);
    ASSERT_TRUE(t->prepareFile(nullptr, &mesh, {"none"}, {}, Unit(), {}, {}, "out", {}));
    EXPECT_TRUE(logged("Unknown node data id 'none' in call to save mesh data to a file. Requested data will be "
                       "ignored."));
    // An unknown id is dropped with a message rather than failing the save, so a step without
    // values still succeeds.
    EXPECT_TRUE(t->addCurrentResult(1.0));
    EXPECT_TRUE(t->closeFile());
    EXPECT_EQ(calls.last(), "closeFile 0");
}

TEST_F(ResultsSerializerTest, XdmfTypeRefusesWithItsMessage)
{
    std::unique_ptr<OvResultsSerializer> h5(OvResultsSerializer::createInstance("h5", ovTestMeshLogger()));
    ASSERT_TRUE(h5);
    EXPECT_FALSE(h5->saveMeshDataToFile(nullptr, &mesh, {"p"}, {}, Unit(), {}, {}, "out.xdmf", {}));
    EXPECT_TRUE(logged("XDMF files are saved through the 'xdmf' file IO object, not the results serializer."));
    // The factory knows this type as "h5" only; the name "xdmf" gives a null pointer.
    EXPECT_EQ(OvResultsSerializer::createInstance("xdmf", ovTestMeshLogger()), nullptr);
    QVariantMap none;
    OvSimulationData sim(nullptr, nullptr, none, none);
    std::unique_ptr<OvResultsSerializer> viaResults(sim.resultsData()->newSerializer("h5", ovTestMeshLogger()));
    EXPECT_TRUE(viaResults);
}

}  // namespace

namespace {

TEST_F(ResultsSerializerTest, SecondGaussProfileIsDropped)
{
    // g1 refers to rule set 1, so a second set has to exist before the values are added.
    mesh.addIntegrationRuleSet();
    for (int set : {0, 1}) {
        auto* info = new OvValueInfo(set ? "g1" : "g0", "", Unit(), OV_VK_GAUSS_ATTRIBUTE, OV_DIM_SCALAR, 1, 1);
        info->setAllocMode(OV_ALLOC_FULL);
        info->setRuleSet(set);
        ASSERT_TRUE(mesh.addGaussAttributeSet(info));
    }
    auto s = make(&nf);
    ASSERT_TRUE(s->prepareFile(nullptr, &mesh, {}, {}, Unit(), {"g0", "g1"}, {}, "out", {}));
    EXPECT_TRUE(logged("The file format does not support more than one Gauss profile in call to save mesh data to a "
                       "file.\nThe requested id 'g1' will be ignored."));
    // The kept g0 counts as one cell value and passes its rule set 0 on to the writer.
    EXPECT_EQ(calls.first(), "prepareResultsFile out 0 1 0 1");
}

}  // namespace
