// A coupled physics loads its auxiliary physics from its own table, on its
// mesh and boundary conditions, and merges their lists.

#include "OvpFemPhysicsTestFixture.h"

#include "physics/OvpFemPhysicsCoupled.h"

#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvBoundaryConditionAccessor.h"

namespace {

class CoupledPhysics : public OvpFemPhysicsCoupled
{
public:
    explicit CoupledPhysics(OvSimulationData* sim) : OvpFemPhysicsCoupled(sim, "phys", "Test", nullptr, physicsLogger())
    {
        description.insert("dimension", 2);
        description.insert("cellTypes", int(OV_TRI6));
    }
    const char* pluginName() const override { return "TestCoupled"; }
    const char* pluginType() const override { return "coupled"; }
    const QMap<QString, QVariant>* physicsMetaDataMap() const override { return &description; }
    FemResultType fillElementData(const OvElement*, OvpFemMatrixSet&, OvpFemVectorSet&) override { return FemOk; }

    QMap<QString, QVariant> description;
};

class CoupledTest : public FemPhysicsTest
{
protected:
    CoupledTest()
    {
        makeMesh();
        addStateVar("u", 2);
        auto* bc = new OvBoundaryCondition("bc1", "fix", "node displacements", _mesh, OvBoundaryConditionBase::BC_NODE);
        bc->addNodeLine(0);
        EXPECT_TRUE(bc->addProperty(
            new OvValueInfo("ux", "ux", Unit("m"), OV_VK_BC_NODE_PROPERTY, OV_DIM_SCALAR, 1, 1), &_sim, physicsLogger()));
        EXPECT_TRUE(_sim.modelData()->addBoundaryCondition(bc));
        _bc = bc;
    }
    // An auxiliary physics handling "node displacements" (required or not)
    // with reaction forces of u into the node attribute f.
    TestPhysics* aux(Common::RequiredIf bcRequired, const QString& bcType = "node displacements")
    {
        auto* p = new TestPhysics(&_sim);
        p->description.insert("dimension", 2);
        p->description.insert("cellTypes", int(OV_TRI6));
        p->description.insert("stateVars", QVariant::fromValue(Common::ValueList{value(0, "u", {shape(1, 2)})}));
        p->description.insert("nodeAttributes", QVariant::fromValue(Common::ValueList{
                                                    value(0, "f", {shape(1, 2)})}));
        p->description.insert("stateVarForces", QVariant::fromValue(Common::IntList{0, 0}));
        Common::Bc b;
        b.id = 0;
        b.type = bcType;
        b.values = {value(0, "ux", {shape(0)}, Common::RequiredIf())};
        b.required = bcRequired;
        p->description.insert("bc", QVariant::fromValue(Common::BcList{b}));
        return p;
    }
    bool loadCoupled(CoupledPhysics& coupled, const QString& fields = QString()) { return load(fields, &coupled); }

    const OvBoundaryCondition* _bc = nullptr;
};

TEST_F(CoupledTest, MergesTheAuxiliaryLists)
{
    CoupledPhysics coupled(&_sim);
    TestPhysics* first = static_cast<TestPhysics*>(coupled.addPhysics(aux(Common::RequiredIf())));
    TestPhysics* second = static_cast<TestPhysics*>(coupled.addPhysics(aux(Common::RequiredIf())));
    ASSERT_TRUE(loadCoupled(coupled, "boundaryConditions = { 'bc1' }")) << logged().join('\n').toStdString();
    EXPECT_EQ(first->mesh(), coupled.mesh());
    EXPECT_EQ(second->meshGroupSet(), coupled.meshGroupSet());
    ASSERT_NE(first->svAc(0), nullptr);
    // Handled by both: listed twice.
    EXPECT_EQ(coupled.calcBoundaryConditions(), QVector<const OvBoundaryCondition*>({_bc, _bc}));
    EXPECT_EQ(coupled.supportedBcTypes(), QStringList({"node displacements", "node displacements"}));
    ASSERT_EQ(coupled.dofForceAttributes().size(), 2);
    EXPECT_EQ(coupled.dofForceAttributes()[0], first->dofForceAttributes()[0]);
    EXPECT_EQ(coupled.dofForceAttributes()[1], second->dofForceAttributes()[0]);
    EXPECT_EQ(coupled.boundaryConditions().size(), 1);
}

TEST_F(CoupledTest, AFailingAuxiliaryStepStopsTheRest)
{
    CoupledPhysics coupled(&_sim);
    coupled.addPhysics(aux(Common::RequiredIf(Common::RequiredIf::Always), "heat flux"));
    TestPhysics* second = static_cast<TestPhysics*>(coupled.addPhysics(aux(Common::RequiredIf())));
    _log.messages.clear();
    EXPECT_FALSE(loadCoupled(coupled, "boundaryConditions = { 'bc1' }"));
    EXPECT_EQ(logged().value(0).toStdString(), "TestFem: Physics 'phys' missing required boundary condition: 'heat flux'");
    EXPECT_TRUE(second->supportedBcTypes().isEmpty());
    EXPECT_TRUE(coupled.supportedBcTypes().isEmpty());
}

TEST_F(CoupledTest, WithoutAuxiliaryPhysicsItIsACommonPhysics)
{
    CoupledPhysics coupled(&_sim);
    ASSERT_TRUE(loadCoupled(coupled));
    EXPECT_TRUE(coupled.auxPhysics().isEmpty());
    EXPECT_EQ(coupled.addPhysics(QStringLiteral("Any.type")), nullptr);
    EXPECT_TRUE(coupled.auxPhysics().isEmpty());
}

}  // namespace
