// Integration-point values of an enriched mesh: the enriched numbering moves
// with the sub-elements, states rotate or append in step with the core set,
// and the accessor keeps ordinary elements on the ordinary numbering.

#include "tests/EfemModelFixture.h"

#include "mesh/EfemGaussAccessor.h"
#include "mesh/EfemGaussValueSet.h"
#include "mesh/EfemSubElementPrinter.h"

#include "geometry/OvIntegrationRule.h"

#include "log/OvLogCategory.h"
#include "model/OvValueInfo.h"
#include "unit/Unit.h"

#include <cmath>
#include <memory>

namespace {

class EfemGaussModel : public EfemMeshModel
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(load(model, mesh("e", "Efem.mesh", grid))) << model.log();
        m = efem();
        ASSERT_NE(m, nullptr);
    }
    // A Gauss attribute of the given history and components.
    void addAttribute(const char* id, int history, int components = 1)
    {
        auto* info = new OvValueInfo(id, id, Unit(), OV_VK_GAUSS_ATTRIBUTE,
                                     components == 1 ? OV_DIM_SCALAR : OV_DIM_VECTOR, components, 1);
        info->setHistory(history);
        ASSERT_TRUE(m->addGaussAttributeSet(info)) << model.log();
    }
    std::unique_ptr<EfemGaussAccessor> accessor(const char* id, int state = 0)
    {
        return std::unique_ptr<EfemGaussAccessor>(m->enrichedGaussAttributeAccessor(id, state, true, Unit(),
                                                                                    log));
    }
    EfemGaussValueSet* set(const char* id) const
    {
        for (OvGaussValueSet* s : m->gaussValueSets())
            if (s->info()->id() == QLatin1String(id))
                return static_cast<EfemGaussValueSet*>(s);
        return nullptr;
    }
    int addHalf(EfemElement* e, bool left)
    {
        const arma::mat x = left ? arma::mat{{-1, 0, 0, -1}, {-1, -1, 1, 1}} : arma::mat{{0, 1, 1, 0}, {-1, -1, 1, 1}};
        return m->addSubElement(e, new EfemSubElement(OV_QUAD4, false, x), 0);
    }
    int addCrack(EfemElement* e)
    {
        return m->addSubElement(e, new EfemSubElement(OV_BAR2, true, arma::mat{{0, 0}, {-1, 1}}), 0);
    }
    EfemOrvaMesh* m = nullptr;
    const OvLogCategory log{QStringLiteral("test")};
};

TEST_F(EfemGaussModel, EnrichedPointsMoveWithTheSubElements)
{
    addAttribute("s", -1);
    EfemElement* e = m->element(2);
    auto a = accessor("s");
    ASSERT_NE(a, nullptr);
    m->createEnrichedData(e);
    EXPECT_EQ(a->numPoints(e), 0);
    ASSERT_EQ(addCrack(e), 0);
    const int crack = m->fractureSubElement(e, 0)->numGaussPoints;
    ASSERT_GE(crack, 2);
    EXPECT_EQ(a->numPoints(e), crack);
    ASSERT_TRUE(a->setScalarValue(e, 0, 7.0));
    ASSERT_TRUE(a->setScalarValue(e, 1, 8.0));
    // A regular piece goes before the fracture piece: its points come first
    // and hold the default, the crack's values move up behind them.
    ASSERT_EQ(addHalf(e, true), 0);
    const int half = m->subElement(e, 0)->numGaussPoints;
    ASSERT_EQ(a->numPoints(e), half + crack);
    for (int p = 0; p < half; ++p)
        EXPECT_EQ(a->scalarValueAt(e, p, nullptr), 0.0);
    EXPECT_EQ(a->scalarValueAt(e, half, nullptr), 7.0);
    EXPECT_EQ(a->scalarValueAt(e, half + 1, nullptr), 8.0);
    ASSERT_EQ(addHalf(e, false), 1);
    ASSERT_TRUE(a->setScalarValue(e, half, 3.0));
    EXPECT_EQ(a->scalarValueAt(e, 2 * half, nullptr), 7.0);
    // Removing the first half moves everything down.
    m->removeSubElement(e, 0);
    EXPECT_EQ(a->numPoints(e), half + crack);
    EXPECT_EQ(a->scalarValueAt(e, 0, nullptr), 3.0);
    EXPECT_EQ(a->scalarValueAt(e, half + 1, nullptr), 8.0);

    // An ordinary element keeps the ordinary numbering and storage.
    const OvElement* plain = m->element(0);
    const int ordinary = a->OvGaussAccessor::numPoints(plain);
    EXPECT_EQ(a->numPoints(plain), ordinary);
    ASSERT_TRUE(a->setScalarValue(plain, ordinary - 1, 5.0));
    std::unique_ptr<OvGaussAccessor> core(m->gaussAttributeAccessor("s", Unit(), log));
    EXPECT_EQ(core->scalarValueAt(plain, ordinary - 1, nullptr), 5.0);

    // Cleared sub-elements take their values with them; a new attribute
    // gives the enriched element its points, default-filled.
    m->clearSubElements(e);
    EXPECT_EQ(a->numPoints(e), 0);
    addHalf(e, true);
    addAttribute("late", -1);
    auto late = accessor("late");
    EXPECT_EQ(late->numPoints(e), half);
    EXPECT_TRUE(late->isDefValue(e, half - 1));
    m->clearEnrichedData();
    EXPECT_FALSE(set("s")->hasElement(e->id()));
    EXPECT_EQ(accessor("unknown"), nullptr);
}

TEST_F(EfemGaussModel, StatesRotateOrAppendLikeTheCoreSet)
{
    addAttribute("ring", 2);
    addAttribute("all", 0);
    EfemElement* e = m->element(1);
    addCrack(e);
    const OvElement* plain = m->element(0);
    auto current = accessor("ring");
    auto previous = accessor("ring", 1);
    ASSERT_NE(previous, nullptr);
    ASSERT_TRUE(current->setScalarValue(e, 0, 1.0));
    ASSERT_TRUE(current->setScalarValue(plain, 0, 1.0));
    ASSERT_TRUE(set("ring")->saveState(OvValueSet::Copy, log));
    ASSERT_TRUE(current->setScalarValue(e, 0, 2.0));
    ASSERT_TRUE(current->setScalarValue(plain, 0, 2.0));
    ASSERT_TRUE(set("ring")->saveState(OvValueSet::Copy, log));
    // The previous state holds what was current before the second save, for
    // enriched and ordinary elements alike.
    EXPECT_EQ(previous->scalarValueAt(e, 0, nullptr), 2.0);
    EXPECT_EQ(previous->scalarValueAt(plain, 0, nullptr), 2.0);
    EXPECT_EQ(current->scalarValueAt(e, 0, nullptr), 2.0);
    ASSERT_TRUE(set("ring")->saveState(OvValueSet::Init, log));
    EXPECT_EQ(current->scalarValueAt(e, 0, nullptr), 0.0);
    EXPECT_EQ(current->scalarValueAt(plain, 0, nullptr), 0.0);
    EXPECT_EQ(previous->scalarValueAt(e, 0, nullptr), 2.0);

    // History 0 appends a state; writes go to the new one.
    auto all = accessor("all");
    ASSERT_TRUE(all->setScalarValue(e, 0, 4.0));
    ASSERT_TRUE(set("all")->saveState(OvValueSet::Copy, log));
    EXPECT_EQ(set("all")->numSets(), 2);
    ASSERT_TRUE(all->setScalarValue(e, 0, 6.0));
    EXPECT_EQ(accessor("all", 1)->scalarValueAt(e, 0, nullptr), 4.0);
    EXPECT_EQ(accessor("all", 0)->scalarValueAt(e, 0, nullptr), 6.0);
    // A new sub-element reaches every stored state.
    addCrack(e);
    EXPECT_EQ(accessor("all", 1)->numPoints(e), 2 * m->fractureSubElement(e, 0)->numGaussPoints);
}

TEST_F(EfemGaussModel, VectorValuesDefaultsAndRefusals)
{
    addAttribute("v", -1, 3);
    EfemElement* e = m->element(4);
    addCrack(e);
    auto a = accessor("v");
    ASSERT_TRUE(a->setVectorValue(e, 1, arma::vec{1, 2, 3}));
    ASSERT_TRUE(a->setScalarValueAtDim(e, 1, 1, 9.0));
    const double* v = a->valueAt(e, 1, nullptr);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 9.0);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(a->valueStr(e, 1, false, false, 4, 'f', 1, nullptr), QStringLiteral("[ 1.0, 9.0, 3.0]"));
    EXPECT_EQ(a->valueStr(e, 0, false, true, 4, 'f', 1, nullptr), QStringLiteral("[ nil, nil, nil]"));
    EXPECT_TRUE(a->isDefValue(e, 0));
    // A negative zero is not the stored default bit for bit.
    ASSERT_TRUE(a->setVectorValue(e, 0, arma::vec{-0.0, 0.0, 0.0}));
    EXPECT_FALSE(a->isDefValue(e, 0));

    QString err;
    EXPECT_FALSE(a->setValueFromVariant(e, 0, QVariant(5.0), false, err));
    const QString kind = m->gaussAttributeInfo("v")->kindStr();
    EXPECT_EQ(err, QStringLiteral("Table expected for %1 'v'.").arg(kind));
    EXPECT_TRUE(a->setValueFromVariant(e, 0, QVariant(), false, err));
    err.clear();
    EXPECT_FALSE(a->setFunctionFromName(e, 0, "f", err));
    EXPECT_EQ(err, QStringLiteral("Function values are currently unsuported by Efem Gauss accessors."));
    EXPECT_FALSE(a->isFunction(e, 0));
}

TEST_F(EfemGaussModel, PrintsOneRowPerEnrichedPoint)
{
    addAttribute("s", -1);
    EfemElement* e = m->element(0);
    // Two triangles over the diagonal and a crack along it.
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_TRI3, false, arma::mat{{-1, 1, 1}, {-1, -1, 1}}), 0), 0);
    ASSERT_EQ(m->addSubElement(e, new EfemSubElement(OV_TRI3, false, arma::mat{{-1, 1, -1}, {-1, 1, 1}}), 0), 1);
    ASSERT_EQ(addCrack(e), 2);
    const int regular = m->subElement(e, 0)->numGaussPoints;
    const int crack = m->fractureSubElement(e, 0)->numGaussPoints;
    const int rows = 2 * regular + crack;
    // Three points in each triangle and two on the crack: rows 1.01 to 1.08.
    ASSERT_EQ(rows, 8);
    auto a = accessor("s");
    ASSERT_TRUE(a->setScalarValue(e, rows - 1, 2.5));
    EfemSubElementPrinter::printSubElementsGaussData(m, {a.get()}, "Mesh 'e' sub-element Gauss values:", {}, m->logger(),
                                                     0x119B1 | 0x4000 | 0x200 | 0x200000 | 0x100000);
    EXPECT_TRUE(model.logged("Mesh 'e' sub-element Gauss values:")) << model.log();
    EXPECT_TRUE(model.logged("Sub.Type")) << model.log();
    for (int p = 1; p <= rows; ++p)
        EXPECT_TRUE(model.logged(QStringLiteral("   1.%1").arg(p, 2, 10, QLatin1Char('0')))) << p;
    EXPECT_FALSE(model.logged(QStringLiteral("   1.%1").arg(rows + 1, 2, 10, QLatin1Char('0'))));
    EXPECT_FALSE(model.logged("   2.01"));
    // The crack's rows show its own natural coordinates.
    arma::vec x;
    double w;
    m->elementIntegrationRule(OV_BAR2, 0)->integrationPoint(crack - 1, x, &w);
    // Indented as the rows are: the memory report's figures can read 1.08 too.
    const QString last = QStringLiteral("   1.%1").arg(rows, 2, 10, QLatin1Char('0'));
    bool found = false;
    for (const QString& line : QString::fromStdString(model.log()).split('\n'))
        if (line.contains(last)) {
            found = true;
            EXPECT_TRUE(line.contains("[bar2]")) << line.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("(%1)").arg(x(0), 9, 'f', 4))) << line.toStdString();
            EXPECT_TRUE(line.contains("2.5")) << line.toStdString();
        }
    EXPECT_TRUE(found) << model.log();
}

}  // namespace
