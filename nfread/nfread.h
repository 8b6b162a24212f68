/* nfread: converts a '%'-tagged neutral text file once into a binary data
 * file and a Lua index file, then answers queries on them.
 *
 * Work functions return 0 on success and 1 on failure (the message is in the
 * handle's error object); queries return 0 for a missing value. Buffers are
 * allocated by the caller and sized by the matching count or size query. */
#ifndef NFREAD_H
#define NFREAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The handles are opaque: callers hold only pointers and cannot depend on the layout. Each create
   function pairs with the destroy function of the same type. */
typedef struct nfread_Import nfread_Import;
typedef struct nfread_File nfread_File;
typedef struct nfread_Error nfread_Error;
typedef struct nfread_Progress nfread_Progress;

/* Callbacks get the text or ratio and the user data given when installed. */
typedef int (*nfread_MessageFunc)(const char* text, void* userData);
typedef int (*nfread_RatioFunc)(double ratio, void* userData);

/* Records delivered by nfread_getMaterialData. */
typedef struct { int id; float values[2]; } nfread_MaterialIsotropic;
typedef struct { int id; float values[4]; } nfread_MaterialFourValues;
/* The reals sit behind a pointer, so copying a record copies the pointer and not the list; both
   copies then name the same values. */
typedef struct { int id; int numValues; float* values; } nfread_MaterialGeneric;

/* Error object. */
nfread_Error* nfread_createError(void);
void nfread_destroyError(nfread_Error* error);
void nfread_clearError(nfread_Error* error);
int nfread_hasError(const nfread_Error* error);
/* Copy the text before the owning handle is destroyed, as the tests do with std::string before
   nfread_destroyImport. */
const char* nfread_getError(const nfread_Error* error);
void nfread_setErrorFunc(nfread_Error* error, nfread_MessageFunc func, void* userData);
void nfread_setWarningFunc(nfread_Error* error, nfread_MessageFunc func, void* userData);
int nfread_reportError(nfread_Error* error, const char* text);
int nfread_reportErrorf(nfread_Error* error, const char* format, ...);
int nfread_reportWarning(nfread_Error* error, const char* text);
int nfread_reportWarningf(nfread_Error* error, const char* format, ...);

/* Progress object. */
nfread_Progress* nfread_createProgress(void);
void nfread_destroyProgress(nfread_Progress* progress);
void nfread_setTotalProgressFunc(nfread_Progress* progress, nfread_RatioFunc func, void* userData);
void nfread_setPartialProgressFunc(nfread_Progress* progress, nfread_RatioFunc func, void* userData);
void nfread_setPartialProgressLabelFunc(nfread_Progress* progress, nfread_MessageFunc func,
                                        void* userData);
int nfread_reportTotalProgress(nfread_Progress* progress, double ratio);
int nfread_reportPartialProgress(nfread_Progress* progress, double ratio);
int nfread_reportPartialProgressLabelf(nfread_Progress* progress, const char* format, ...);
void nfread_stopProgress(nfread_Progress* progress);
int nfread_getProgressIsRunning(const nfread_Progress* progress);

/* Block-end checks on the text file of a running import. */
int nfread_checkBlockMore(nfread_Import* import, const char* tag);
int nfread_checkBlockLess(nfread_Import* import, const char* tag);

/* Import: text file to cache files. */
nfread_Import* nfread_createImport(const char* textPath, const char* binaryPath,
                                   const char* indexPath);
/* An unrecognized tag only gives a warning and the conversion goes on to return 0. A malformed
   block returns 1 and leaves the binary file without an index beside it. A good text still returns
   1 when the index file cannot be written, for example because its directory does not exist. */
int nfread_convertInput(nfread_Import* import);
/* Called after a failed conversion as well as after a successful one. */
void nfread_destroyImport(nfread_Import* import);
/* Each import is asked for its own error object. Callers do not destroy the object they get here;
   they destroy the import. */
nfread_Error* nfread_getImportErrorHandler(nfread_Import* import);
nfread_Progress* nfread_getImportProgressHandler(nfread_Import* import);
double nfread_getImportProgressRatio(const nfread_Import* import);
/* Reader of the INTEGRATION tag; adds the bytes it wrote to *offset. */
int nfread_integrationTag(nfread_Import* import, const char* tag, const char* subTag,
                          int64_t* offset);

/* Cache file pair. */
nfread_File* nfread_createFile(const char* binaryPath, const char* indexPath);
/* Run queries only after a return of 0. On 1 the reason is in the object from
   nfread_getFileErrorHandler. */
int nfread_openFile(nfread_File* file);
void nfread_closeFile(nfread_File* file);
/* Needs no nfread_closeFile call first; the benchmark destroys a file that is still open. */
void nfread_destroyFile(nfread_File* file);
nfread_Error* nfread_getFileErrorHandler(nfread_File* file);

/* Nodes. */
int nfread_getNumNodes(nfread_File* file);
int nfread_getNodeCoordIds(nfread_File* file, int* ids);
/* Takes three floats per node: with 3 nodes the buffer needs 9 floats, while
   nfread_getNodeCoordIds needs 3 ints. */
int nfread_getNodeCoords(nfread_File* file, float* coords);
int nfread_getNumNodeLabels(nfread_File* file);
/* Gives the size in bytes of the buffer for nfread_getNodeLabels. The id buffer is sized by
   nfread_getNumNodeLabels instead. */
int nfread_getNodeLabelsSize(nfread_File* file);
int nfread_getNodeLabelIds(nfread_File* file, int* ids);
int nfread_getNodeLabels(nfread_File* file, char* labels);
int nfread_getNumNodeSupports(nfread_File* file);
int nfread_getNodeSupportIds(nfread_File* file, int* ids);
int nfread_getNodeSupports(nfread_File* file, int* supports);

/* Elements; type 0..21, column 0 ID, 1 MATERIAL_ID, 2 THICKNESS_ID,
 * 3 INTEGRATION_ID, 4 NODE_ID. */
int nfread_getNumElements(nfread_File* file);
int nfread_getNumElementsOfType(nfread_File* file, int type);
/* Both the type and the column decide the size, so ask again for each pair before calling
   nfread_getEleData. Values just outside the ranges, such as type -1 or 22 and column -1 or 5,
   must be answered too and must not index a table; the fuzz test passes them. */
int nfread_getEleDataSize(nfread_File* file, int type, int column);
int nfread_getEleData(nfread_File* file, int type, int column, int* data);
/* Takes an element id, not a position in the column. Ids that do not exist, such as -1 or 0, are
   valid questions and must not lead to a read outside the data. */
int nfread_getEleDataAt(nfread_File* file, int type, int column, int elementId, int* data);
/* Without a file argument the answer depends on the type alone, so no cache has to be open. The
   same holds for nfread_getEleTypeLabel and nfread_getQuadDim. */
int nfread_getEleNumNodes(int type);
const char* nfread_getEleTypeLabel(int type);
int nfread_getEleResequence(nfread_File* file, int type, int* resequence);
int nfread_getNumEleLabels(nfread_File* file);
int nfread_getEleLabelsSize(nfread_File* file);
int nfread_getEleLabelIds(nfread_File* file, int* ids);
int nfread_getEleLabels(nfread_File* file, char* labels);

/* Header and remarks. */
const char* nfread_getHeader(nfread_File* file);
/* The header texts come back as pointers, not through a caller's buffer, so there is no size query
   for them. */
const char* nfread_getHeaderAuthor(nfread_File* file);
const char* nfread_getHeaderDate(nfread_File* file);
const char* nfread_getHeaderVersion(nfread_File* file);
const char* nfread_getHeaderTitle(nfread_File* file);
const char* nfread_getHeaderAnalysis(nfread_File* file);
const char* nfread_getHeaderAnalysisAlgorithm(nfread_File* file);
/* The result tells whether a value exists and the number itself goes to *value. That keeps a
   stored 0 apart from a missing one; the other numeric header queries work the same way. */
int nfread_getHeaderAnalysisMaximumSteps(nfread_File* file, int* value);
int nfread_getHeaderAnalysisMaximumIterations(nfread_File* file, int* value);
int nfread_getHeaderAnalysisPrintSteps(nfread_File* file, int* value);
int nfread_getHeaderAnalysisTimeSteps(nfread_File* file, float* value);
int nfread_getHeaderAnalysisTolerance(nfread_File* file, float* value);
int nfread_getHeaderAnalysisError(nfread_File* file, float* value);
int nfread_getNumRemarks(nfread_File* file);
const char* nfread_getRemark(nfread_File* file, int index);

/* Integration; shape 0 TRIANGLE, 1 QUADRILATERAL, 2 TETRAHEDRON, 3 CUBE, 4 WEDGE. */
int nfread_getNumIntegrationOrders(nfread_File* file);
int nfread_getIntegrationOrderIds(nfread_File* file, int* ids);
int nfread_getIntegrationOrders(nfread_File* file, int* orders);
int nfread_getNumQuadratures(nfread_File* file);
int nfread_getQuadDim(int shape);
int nfread_getNumQuadraturesOfType(nfread_File* file, int shape);
int nfread_getQuadIds(nfread_File* file, int shape, int* ids);
int nfread_getQuadOrders(nfread_File* file, int shape, int* orders);

/* Materials; kind 0 ISOTROPIC, 1 MISES, 2 MOHR_COULOMB, 3 INTERFACE, 4 GENERIC;
 * property 0 DENSITY, 1 THERMAL_EXPANSION. */
int nfread_getNumMaterials(nfread_File* file);
int nfread_getNumMaterialsOfType(nfread_File* file, int kind);
/* An exception to the rule that callers allocate: pass the address of a pointer and the call fills
   it in. The kind decides which record type the pointer has to be cast to. After a return of 0
   there is nothing to use or to free. */
int nfread_getMaterialData(nfread_File* file, int kind, void** data);
/* Pass the kind used to get the data; a void pointer carries no type, so the kind is the only hint
   to what the records hold. */
int nfread_freeMaterialData(nfread_File* file, int kind, void* data);
int nfread_getNumMaterialLabels(nfread_File* file);
int nfread_getMaterialLabelsSize(nfread_File* file);
int nfread_getMaterialLabelIds(nfread_File* file, int* ids);
int nfread_getMaterialLabels(nfread_File* file, char* labels);
int nfread_getMaterialPropertyNumValues(nfread_File* file, int property);
int nfread_getMaterialPropertyNumDimensions(nfread_File* file, int property);
int nfread_getMaterialPropertyIds(nfread_File* file, int property, int* ids);
int nfread_getMaterialPropertyValues(nfread_File* file, int property, float* values);

/* Loads; kind 0..23, only 0 NODAL.FORCE is stored (records of a node id and six reals). */
int nfread_getLoadNumCases(nfread_File* file);
int nfread_getLoadCaseLabelsSize(nfread_File* file);
int nfread_getLoadCaseIds(nfread_File* file, int* ids);
int nfread_getLoadCaseLabels(nfread_File* file, char* labels);
int nfread_getNumLoadsOfType(nfread_File* file, int loadCase, int kind);
/* The buffer is untyped, so the caller has to match the record layout of the kind. Size it from
   nfread_getNumLoadsOfType for the same case and kind. */
int nfread_getLoads(nfread_File* file, int loadCase, int kind, void* loads);

/* Results; kind 0..16, columns count from 1. */
int nfread_getResNumCases(nfread_File* file);
int nfread_getResCaseLabelsSize(nfread_File* file);
int nfread_getResCaseIds(nfread_File* file, int* ids);
int nfread_getResCaseLabels(nfread_File* file, char* labels);
int nfread_getResNumSteps(nfread_File* file, int caseId);
int nfread_getResStepLabelsSize(nfread_File* file, int caseId);
int nfread_getResStepIds(nfread_File* file, int caseId, int* ids);
int nfread_getResStepLabels(nfread_File* file, int caseId, char* labels);
/* The time itself is the return value, so 0 can mean time zero or no time at all. Ask
   nfread_hasResStepTime to tell them apart; nfread_getResStepFactor has the same partner. */
float nfread_getResStepTime(nfread_File* file, int caseId, int stepId);
int nfread_hasResStepTime(nfread_File* file, int caseId, int stepId);
float nfread_getResStepFactor(nfread_File* file, int caseId, int stepId);
int nfread_hasResStepFactor(nfread_File* file, int caseId, int stepId);
int nfread_getResNumFields(nfread_File* file, int caseId, int stepId, int kind);
int nfread_getResFieldLabelsSize(nfread_File* file, int caseId, int stepId, int kind);
int nfread_getResFieldLabels(nfread_File* file, int caseId, int stepId, int kind, char* labels);
int nfread_getResFieldDataType(nfread_File* file, int caseId, int stepId, int kind, int column);
/* Sizes one column, not all of them together, and takes no column argument because the fields of
   one kind and step share the size. It counts floats: the benchmark's nodal scalar over 1000000
   nodes needs 1000000. */
int nfread_getResFieldDataSize(nfread_File* file, int caseId, int stepId, int kind);
int nfread_getResFieldData(nfread_File* file, int caseId, int stepId, int kind, int column,
                           float* data);
/* Reads the entry of one node. A loop over all nodes makes one call per value, which the
   benchmarks compare with a single nfread_getResFieldData call. */
int nfread_getResNodalDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                             int nodeId, float* data);
int nfread_getResEleDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                           int elementId, float* data);
int nfread_getResEleNodalDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                                int elementId, float* data);
/* An element can own several values here, so one float is not enough. In the text a scalar row
   starts with the element id and its count: "1 2 0.5 0.7" gives element 1 two values. */
int nfread_getResEleGaussDataAt(nfread_File* file, int caseId, int stepId, int kind, int column,
                                int elementId, float* data);
int nfread_getResEleNodalNumNodesArray(nfread_File* file, int* counts);
int nfread_getResEleGaussNumNodesArray(nfread_File* file, int* counts);
/* Returns nothing, so unlike the count arrays it cannot tell the caller that there is no data. */
void nfread_getResEleNodalOffsetArray(nfread_File* file, int* offsets);
void nfread_getResEleGaussOffsetArray(nfread_File* file, int* offsets);

/* REZONE and RECONSTRUCT element case arrays. */
int nfread_hasRezone(nfread_File* file);
int nfread_hasReconstruct(nfread_File* file);
int nfread_getRezoneArray(nfread_File* file, int* cases);
int nfread_getReconstructArray(nfread_File* file, int* cases);

#ifdef __cplusplus
}
#endif

#endif
