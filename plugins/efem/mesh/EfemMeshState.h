#pragma once
// The enriched part of a mesh's state in a state dump: the enriched data of
// every element (sub-elements, the enriched rule's points, the lists of the
// enrichment steps), the fractures, the mesh's own tables and option copies,
// and the Gauss values of the enriched elements, one array per kept state.
// The node and cell storage (ghost nodes included) and the ordinary Gauss
// values are the mesh plugin's items. Written into one byte array, read back
// only once the whole array checks out, so a damaged state changes nothing.

#include <QByteArray>
#include <QString>

class EfemMesh;

class EfemMeshState
{
public:
    static QByteArray save(const EfemMesh& mesh);
    // False, with the reason in error, when the bytes do not fit the mesh;
    // the mesh is then left as it was.
    static bool restore(EfemMesh& mesh, const QByteArray& bytes, QString& error);
};
