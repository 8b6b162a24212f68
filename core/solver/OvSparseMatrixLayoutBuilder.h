#ifndef OVSPARSEMATRIXLAYOUTBUILDER_H
#define OVSPARSEMATRIXLAYOUTBUILDER_H

/*! Declares the positions of a layout ahead of assembly: begin() once,
    addEntry() for every position (any order, repetitions allowed), end(),
    which completes the layout and emits its layoutCompleted(). A false
    result stops the building; the layout is then left cleared. */
class OvElementMesh;

class OvSparseMatrixLayoutBuilder
{
public:
    OvSparseMatrixLayoutBuilder() = default;
    OvSparseMatrixLayoutBuilder(const OvSparseMatrixLayoutBuilder&) = delete;
    OvSparseMatrixLayoutBuilder& operator=(const OvSparseMatrixLayoutBuilder&) = delete;
    virtual ~OvSparseMatrixLayoutBuilder() = default;

    virtual bool begin(int numLines, int slotsHint) = 0;
    virtual bool addEntry(int row, int column) = 0;
    virtual bool end() = 0;

    // Entries per line to expect for m dofs per node, from the first cell
    // type present in the mesh's list of known types; 0 when none is.
    static int nnzEstimative(const OvElementMesh* mesh, int m);
};

#endif
