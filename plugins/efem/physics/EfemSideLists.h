#pragma once
// Reading a cut element's side lists and tip numbers: what the enriched
// mechanics and the hydro-mechanics share. Inline: both read them at every
// integration point.

#include <QList>

#include <armadillo>

namespace EfemSideLists {

// The side values of a point or face, whatever grouping the list holds;
// one group, the common case, is shared, not copied.
inline QList<int> flattened(const QList<QList<int>>& lists)
{
    if (lists.size() == 1)
        return lists.first();
    QList<int> out;
    for (const QList<int>& l : lists)
        out << l;
    return out;
}

// Whether node is one of the tip numbers T (EfemMechanic::tipDOFTreat's).
inline bool isTip(const arma::vec& T, int node)
{
    for (arma::uword k = 0; k < T.n_elem; ++k)
        if (T(k) == double(node))
            return true;
    return false;
}

}  // namespace EfemSideLists
