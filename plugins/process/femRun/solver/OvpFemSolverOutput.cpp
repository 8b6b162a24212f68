// OvpFemSolver: debug printing and the element data file.

#include "solver/OvpFemSolver.h"

#include "assembly/OvpFemAssembler.h"
#include "assembly/OvpFemElementWalk.h"
#include "log/OvTimeMsg.h"
#include "mesh/OvBoundaryCondition.h"
#include "mesh/OvCell.h"
#include "mesh/OvCellGroupSet.h"
#include "mesh/OvContactBoundaryCondition.h"
#include "model/OvElementDof.h"
#include "model/OvModelData.h"
#include "model/OvSimulationData.h"
#include "model/OvStateVar.h"
#include "solver/OvSolverMatrix.h"
#include "thread/OvThreadManager.h"
#include "utils/OvMatrixUtils.h"
#include "utils/OvPath.h"
#include "utils/OvVectorUtils.h"

#include <QFile>
#include <QMutexLocker>

namespace {

const QString dashLine = QStringLiteral("---------------------------------------------------");

}  // namespace

// Logs the local dof mapping, matrices and vectors currently held in _matrices and _vectors, so it
// has to be called after they are filled for this element and before they are prepared for the
// next. The bc, contact and a arguments tell which kind of contribution is being printed and
// choose the label and suffix.
void OvpFemSolver::printElementData(const OvElement* element, int n, const int* eq, const OvpFemPhysics* physics,
                                    const OvBoundaryCondition* bc, const OvContactBoundaryCondition* contact, int a,
                                    int b)
{
    // Masks out the global print bits, so that asking only for global output leaves here before
    // any label is built.
    const int bits = _options.printOptions & (OvpFemSolverOptions::PrintElementMatrices |
                                              OvpFemSolverOptions::PrintElementVectors |
                                              OvpFemSolverOptions::PrintElementDofMapping);
    if (!bits || !_logger->isEnabled(InfoLevel))
        return;
    const int w = _options.printWidth, p = _options.printPrecision;
    const char f = _options.printFormat;
    // A contact takes precedence over the element, which is not touched in that case. Ids and
    // indices that count from 0 are shown counting from 1.
    const QString label = contact ? tr("contact '%1' (%2,%3)").arg(contact->id()).arg(a + 1).arg(b + 1)
                                  : tr("element '%1' (%2)").arg(element->id() + 1).arg(QLatin1String(element->typeStr()));
    // Without a boundary condition or contact, a non-negative a is the index of a load; a negative
    // one means the element's own contribution.
    const bool load = !bc && !contact && a >= 0;
    // Worker threads take the mutex for the whole printout so that their blocks do not interleave.
    // QMutexLocker does nothing when given a null pointer, so the main thread goes on without
    // locking.
    QMutexLocker lock(OvThreadManager::inMainThread() ? nullptr : &_printMutex);
    if (bits & OvpFemSolverOptions::PrintElementDofMapping) {
        _logger->log(InfoLevel, tr("\nLocal %1 dof mapping for physics %2:").arg(label, physics->id()));
        _logger->log(InfoLevel, dashLine);
        QStringList parts;
        // A non-negative entry is an equation number and is printed as it is. A negative one marks
        // a fixed dof, for which the assembler supplies the prescribed value, shown in square
        // brackets.
        for (int i = 0; i < n; ++i)
            parts << (eq[i] >= 0 ? QString::number(eq[i])
                                 : QStringLiteral("[%1]").arg(_assembler->dofFixedValue(eq[i]), w, f, p));
        _logger->log(InfoLevel, parts.join(QLatin1Char(' ')));
    }
    // Matrices are left out for loads; only the vector part below is printed for them.
    if ((bits & OvpFemSolverOptions::PrintElementMatrices) && !load) {
        const QString suffix = bc ? tr(", BC %1").arg(bc->id()) : QString();
        for (int t = 0; t < _matrices.numMatrices(); ++t) {
            if (!_matrices.filledFromIndex(t))
                continue;
            // Each arg() call fills the lowest place markers still open: the first takes %1 and
            // %2, the second %3, the last %4 and %5. The order of the calls has to follow the
            // numbering.
            _logger->log(InfoLevel, tr("\nLocal %1 %2 (%3 dof) for physics %4%5:")
                                        .arg(label, _matrices.typeName(_matrices.typeFromIndex(t)))
                                        .arg(n)
                                        .arg(physics->id(), suffix));
            _logger->log(InfoLevel, dashLine);
            OvMatrixUtils::print(_matrices.matrixFromIndex(t), *_logger, InfoLevel, w, f, p);
        }
    }
    if (bits & OvpFemSolverOptions::PrintElementVectors) {
        const QString suffix = bc ? tr(", BC %1").arg(bc->id()) : load ? tr(", Load %1").arg(a + 1) : QString();
        for (int t = 0; t < _vectors.numVectors(); ++t) {
            if (!_vectors.filledFromIndex(t))
                continue;
            _logger->log(InfoLevel, tr("\nLocal %1 %2 (%3 dof) for physics %4%5:")
                                        .arg(label, _vectors.typeName(_vectors.typeFromIndex(t)))
                                        .arg(n)
                                        .arg(physics->id(), suffix));
            _logger->log(InfoLevel, dashLine);
            OvVectorUtils::print(_vectors.vectorFromIndex(t), *_logger, InfoLevel, w, f, p);
        }
    }
}

// Serves two points of a solve. With linearSystem set it prints the system matrix and vector under
// the linear system bits; otherwise it prints the separate global matrices and vectors first and
// then the assembled ones. Both branches read the same system matrix and vector, so the moment of
// the call decides which state appears.
void OvpFemSolver::printGlobalData(bool linearSystem)
{
    const int o = _options.printOptions;
    if (!_logger->isEnabled(InfoLevel) || !_assembler)
        return;
    const int w = _options.printWidth, p = _options.printPrecision;
    const char f = _options.printFormat;
    const int n = _assembler->numDof();
    bool printed = false;
    // Records that something was written, which decides about the closing blank line at the end.
    auto header = [&](const QString& text) {
        _logger->log(InfoLevel, text);
        _logger->log(InfoLevel, dashLine);
        printed = true;
    };
    // Either pointer may be null, so each use below tests it together with its print bit.
    OvSolverMatrix* K = systemMatrix();
    arma::Col<double>* F = systemVector();
    if (linearSystem) {
        if ((o & OvpFemSolverOptions::PrintLinearSystemMatrix) && K) {
            header(tr("\nGlobal matrix for the linear system (%1 dof)").arg(n));
            K->print(*_logger, InfoLevel, w, f, p);
        }
        if ((o & OvpFemSolverOptions::PrintLinearSystemVector) && F) {
            header(tr("\nGlobal vector for the linear system (%1 dof)").arg(n));
            OvVectorUtils::print(*F, *_logger, InfoLevel, w, f, p);
        }
    } else {
        // In SingleMatrix mode the types are not listed one by one; the assembled matrix further
        // down is still available. The vectors follow the same rule with SingleVector.
        if ((o & OvpFemSolverOptions::PrintGlobalMatrices) && _matrices.mode() != OvpFemMatrixSet::SingleMatrix) {
            for (int type = 0; type < 3; ++type) {
                if (!_matrices.containsType(type) || _matrices.numEnabledTypes() == 0)
                    continue;
                // The markers are filled by number, not by place in the text: n goes to %1 and the
                // type name to %2, although %2 is printed first.
                header(tr("\nGlobal %2 (%1 dof)").arg(n).arg(_matrices.typeName(type)));
                if (OvSolverMatrix* m = _matrices.globalDebugPrintMatrix(type))
                    m->print(*_logger, InfoLevel, w, f, p);
            }
        }
        if ((o & OvpFemSolverOptions::PrintGlobalVectors) && _vectors.mode() != OvpFemVectorSet::SingleVector) {
            for (int type = 0; type < 2; ++type) {
                if (!_vectors.containsType(type))
                    continue;
                header(tr("\nGlobal %2 (%1 dof)").arg(n).arg(_vectors.typeName(type)));
                OvVectorUtils::print(_vectors.globalDebugPrintVector(type), *_logger, InfoLevel, w, f, p);
            }
        }
        if ((o & OvpFemSolverOptions::PrintAssembledMatrix) && K) {
            header(tr("\nEquivalent assembled matrix (%1 dof)").arg(n));
            K->print(*_logger, InfoLevel, w, f, p);
        }
        if ((o & OvpFemSolverOptions::PrintAssembledVector) && F) {
            header(tr("\nEquivalent assembled vector (%1 dof)").arg(n));
            OvVectorUtils::print(*F, *_logger, InfoLevel, w, f, p);
        }
    }
    if (printed)
        _logger->log(InfoLevel, QString());
}

// Writes the element data of one step: it opens the file, lets each physics prepare, walks the
// elements and then lets each physics finish. Does nothing and reports success when saving is off.
// Each return after the open closes the file first, and a new early return must do the same.
OvpFemSolver::FemResultType OvpFemSolver::saveElementData(int step)
{
    if (!_options.saveElementData)
        return OvpFemPhysics::FemOk;
    // Tested before the file is opened, so a cancel noticed here neither creates nor truncates
    // anything.
    if (_simulationData->threadManager()->cancelRequested())
        raiseCanceled();
    QString name = _options.saveElementDataFile;
    // Has to be found out before the next line replaces the placeholder.
    const bool perStep = name.contains(QLatin1String("XXXXXX"));
    // Pads with zeros to at least six digits: step 12 gives 000012, while 1234567 is kept whole.
    name.replace(QLatin1String("XXXXXX"), QStringLiteral("%1").arg(step, 6, 10, QLatin1Char('0')));
    if (_simulationData->paths())
        name = _simulationData->paths()->translatePath(name);
    // Steps sharing a number (several per time unit) share its file: only
    // the first of them starts it anew.
    const bool fresh = perStep && !(_elementDataSaved && step == _lastElementDataStep);
    // With a placeholder, steps 3, 3, 4 open with "w", "a", "w". Without one the mode is always
    // "a", so output is added to whatever the file already holds.
    FILE* file = std::fopen(QFile::encodeName(name).constData(), fresh ? "w" : "a");
    if (!file) {
        OV_LOG(*_logger, ErrorLevel, tr("Unable to open file for saving element data (%1).").arg(name));
        return OvpFemPhysics::FemError;
    }
    // Recorded only after a successful open. If opening fails, the next try for the same step
    // still starts a new file.
    _elementDataSaved = true;
    _lastElementDataStep = step;
    OV_LOG(*_logger, ExtInfoLevel, tr("  Preparing physics for saving element matrices"));
    {
        // The inner block ends the timer's lifetime together with the phase it covers; the two
        // later phases are scoped likewise.
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - beforeElementStiffnessLoop"));
        for (OvpFemPhysics* p : _physics)
            if (!p->beforeElementStiffnessLoop(_matrices, _vectors)) {
                std::fclose(file);
                return OvpFemPhysics::FemError;
            }
    }
    OV_LOG(*_logger, ExtInfoLevel, tr("  Filling global stiffness matrix & force vector"));
    FemResultType code;
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - traverseElementsForSaving"));
        code = traverseElementsForSaving(file, step);
    }
    // A failed walk returns here with its own code, before the afterElementStiffnessLoop calls.
    if (code != 0) {
        std::fclose(file);
        return code;
    }
    {
        OvTimeMsg timer(*_logger, tr("  *** FEM matrix assembly - afterElementStiffnessLoop"));
        for (OvpFemPhysics* p : _physics)
            p->afterElementStiffnessLoop();
    }
    std::fclose(file);
    return OvpFemPhysics::FemOk;
}

// Writes a block for each physics: optional id and header lines, then one comma-separated row per
// active element. The column switches are worked out once at the top and used for both header and
// rows, so the two agree. A new column needs the same position in the name list and in the row
// code.
OvpFemSolver::FemResultType OvpFemSolver::traverseElementsForSaving(FILE* file, int step)
{
    const int o = _options.saveElementDataOptions;
    const int w = _options.printWidth, p = _options.printPrecision;
    const char f = _options.printFormat;
    // A column appears only if it was asked for and the set really handles that type. The generic
    // parameter lets one test serve matrix and vector sets.
    auto enabled = [](const auto& set, int type) {
        return set.containsType(type) && set.index(type) >= 0 && set.numEnabledTypes() > 0;
    };
    const bool dofMap = o & OvpFemSolverOptions::SaveDofMap;
    const bool dofValues = o & OvpFemSolverOptions::SaveDofValues;
    const bool fe = (o & OvpFemSolverOptions::SaveFeVector) && enabled(_vectors, OVP_FEM_FORCE_VECTOR);
    const bool fi = (o & OvpFemSolverOptions::SaveFiVector) && enabled(_vectors, OVP_FEM_INTERNAL_FORCE_VECTOR);
    const bool k = (o & OvpFemSolverOptions::SaveKMatrix) && enabled(_matrices, OVP_FEM_K_MATRIX);
    const bool c = (o & OvpFemSolverOptions::SaveCMatrix) && enabled(_matrices, OVP_FEM_C_MATRIX);
    const bool m = (o & OvpFemSolverOptions::SaveMMatrix) && enabled(_matrices, OVP_FEM_M_MATRIX);

    // Component names of every state-variable dof of the model.
    QVector<QString> dofNames(64);
    if (dofMap) {
        for (OvStateVar* sv : _simulationData->modelData()->stateVars()) {
            // A scalar variable uses its id alone; a variable u with dim 2 and base dof 0 fills
            // entries 0 and 1 with u[1] and u[2]. The bounds keep the writes inside the 64
            // entries, and a negative base dof adds nothing.
            for (int d = 0; d < sv->dim() && sv->baseDof() + d < 64 && sv->baseDof() >= 0; ++d)
                dofNames[sv->baseDof() + d] = sv->dim() == 1 ? sv->id() : QStringLiteral("%1[%2]").arg(sv->id()).arg(d + 1);
        }
    }
    if (o & OvpFemSolverOptions::SaveIteration)
        std::fprintf(file, "Iteration %d\n", step);

    int fixedBuffer[128];
    QVector<int> heapBuffer;
    // Points to the stack array for up to 128 dofs and to the heap for larger elements. heapBuffer
    // is declared out here because it must live as long as eq is used.
    int* eq = fixedBuffer;
    if (_assembler->maxElementDof() > 128) {
        heapBuffer.resize(_assembler->maxElementDof());
        eq = heapBuffer.data();
    }
    // An unfilled vector still yields n entries, "NA, NA, NA" for n = 3, so that the later columns
    // of the row do not shift.
    auto vectorText = [&](int type, int n) {
        if (!_vectors.filled(type))
            return QVector<QString>(n, QStringLiteral("NA")).toList().join(QStringLiteral(", "));
        return OvVectorUtils::toString(_vectors.vector(type).head(n), w, f, p, true);
    };
    // Gives n * n entries, filled or not. The order is column by column: for n = 2 the entries are
    // (1,1), (2,1), (1,2), (2,2).
    auto matrixText = [&](int type, int n) {
        if (!_matrices.filled(type))
            return QVector<QString>(n * n, QStringLiteral("NA")).toList().join(QStringLiteral(", "));
        // submat() takes inclusive bounds, hence n - 1. An n of 0 would give an invalid bound; the
        // walk below skips such elements before getting here.
        return OvMatrixUtils::toColMajorString(_matrices.matrix(type).submat(0, 0, n - 1, n - 1), w, f, p);
    };

    for (int pi = 0; pi < _physics.size(); ++pi) {
        OvpFemPhysics* physics = _physics[pi];
        if (o & OvpFemSolverOptions::SavePhysicsId)
            std::fprintf(file, "Physics %d %s\n", pi + 1, physics->id().toLocal8Bit().constData());
        if (o & OvpFemSolverOptions::SavePhysicsHeader) {
            // These names head single columns or whole groups: NumDof tells a reader how many
            // values follow for NodeDofValues, Fe and Fi, and its square how many for K, C and M.
            QStringList names = {QStringLiteral("ElemId"), QStringLiteral("ElemType"), QStringLiteral("NumDof")};
            if (dofMap)
                names << QStringLiteral("DofMap");
            if (dofValues)
                names << QStringLiteral("NodeDofValues");
            if (fe)
                names << QStringLiteral("Fe");
            if (fi)
                names << QStringLiteral("Fi");
            if (k)
                names << QStringLiteral("K");
            if (c)
                names << QStringLiteral("C");
            if (m)
                names << QStringLiteral("M");
            std::fprintf(file, "%s\n", names.join(QStringLiteral(", ")).toLocal8Bit().constData());
        }
        FemResultType code = OvpFemPhysics::FemOk;
        // The callback can only answer true or false, so the reason for a failure travels in the
        // captured code, which is tested after the walk.
        forEachActiveElement(physics, [&](const OvElement* element) {
            // An element without dofs in this physics gets no row, and returning true keeps the
            // walk going.
            const int n = _assembler->numElementDof(element, pi);
            if (n == 0)
                return true;
            // Goes out before the physics fills the data, so if filling fails the file ends with a
            // row of just these three values.
            std::fprintf(file, "%d, %d, %d", element->id() + 1, int(element->type()), n);
            // Both sets have to be prepared for n dofs before fillElementData writes to them. They
            // are reused from element to element, so the row must be built from them before the
            // next one starts.
            _matrices.prepareSet(n);
            _vectors.prepareSet(n);
            code = physics->fillElementData(element, _matrices, _vectors);
            if (code != 0)
                return false;
            // Set by fillIndexMap together with eq, and only when one of the two dof columns is
            // wanted. The code that reads map or eq sits under the same switches.
            const OvElementDof* map = nullptr;
            if (dofMap || dofValues)
                _assembler->fillIndexMap(element, pi, eq, map);
            QString line;
            if (dofMap) {
                QStringList tokens;
                for (int j = 0; j < n; ++j) {
                    // Joins node and dof name, such as 5_u[1], and puts fixed dofs in parentheses.
                    // value() returns an empty name for a dof number beyond the table instead of
                    // reading outside it.
                    QString t = QStringLiteral("%1_%2").arg(map->node(j)).arg(dofNames.value(map->dof(j)));
                    tokens << (eq[j] < 0 ? QStringLiteral("(%1)").arg(t) : t);
                }
                // The tokens are separated by blanks and enclosed in quotes, so the whole map
                // counts as a single column.
                line += QStringLiteral(", \"%1\"").arg(tokens.join(QLatin1Char(' ')));
            }
            if (dofValues) {
                QStringList values;
                for (int j = 0; j < n; ++j) {
                    // Free dofs take their value from the solution vector, or 0.0 if _x is too
                    // short to hold that equation, as it is while still empty. Fixed dofs have no
                    // equation and take the prescribed value.
                    const double v = eq[j] >= 0 ? (eq[j] < int(_x.n_elem) ? _x(eq[j]) : 0.0)
                                                : _assembler->dofFixedValue(eq[j]);
                    values << QStringLiteral("%1").arg(v, w, f, p);
                }
                line += QStringLiteral(", ") + values.join(QStringLiteral(", "));
            }
            if (fe)
                line += QStringLiteral(", ") + vectorText(OVP_FEM_FORCE_VECTOR, n);
            if (fi)
                line += QStringLiteral(", ") + vectorText(OVP_FEM_INTERNAL_FORCE_VECTOR, n);
            if (k)
                line += QStringLiteral(", ") + matrixText(OVP_FEM_K_MATRIX, n);
            if (c)
                line += QStringLiteral(", ") + matrixText(OVP_FEM_C_MATRIX, n);
            if (m)
                line += QStringLiteral(", ") + matrixText(OVP_FEM_M_MATRIX, n);
            // The text is passed as an argument and not as the format, so a percent sign in a
            // variable name is written unchanged.
            std::fprintf(file, "%s\n", line.toLocal8Bit().constData());
            return true;
        });
        if (code != 0)
            return code;
    }
    return OvpFemPhysics::FemOk;
}
