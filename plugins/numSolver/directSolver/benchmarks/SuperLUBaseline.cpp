#include "SuperLUBaseline.h"

#include <superlu/slu_ddefs.h>

#include <vector>

int superluSolve(int n, int nnz, const unsigned long long* colPtr, const unsigned long long* rows, const double* values,
                 const double* rhs, double* x, bool symmetric)
{
    std::vector<int> ptr(colPtr, colPtr + n + 1);
    std::vector<int> ind(rows, rows + nnz);
    std::vector<double> val(values, values + nnz);
    std::vector<double> b(rhs, rhs + n);

    superlu_options_t options;
    set_default_options(&options);
    options.Equil = YES;
    options.ColPerm = COLAMD;
    options.DiagPivotThresh = 1.0;
    options.IterRefine = NOREFINE;
    options.SymmetricMode = symmetric ? YES : NO;
    options.PrintStat = NO;
    SuperMatrix a, l, u, bm, xm;
    dCreate_CompCol_Matrix(&a, n, n, nnz, val.data(), ind.data(), ptr.data(), SLU_NC, SLU_D, SLU_GE);
    dCreate_Dense_Matrix(&bm, n, 1, b.data(), n, SLU_DN, SLU_D, SLU_GE);
    dCreate_Dense_Matrix(&xm, n, 1, x, n, SLU_DN, SLU_D, SLU_GE);
    std::vector<int> permC(static_cast<size_t>(n)), permR(static_cast<size_t>(n)), etree(static_cast<size_t>(n));
    std::vector<double> R(static_cast<size_t>(n)), C(static_cast<size_t>(n));
    char equed[1] = {'N'};
    double rpg = 0.0, rcond = 0.0, ferr = 0.0, berr = 0.0;
    GlobalLU_t glu;
    mem_usage_t memUsage;
    SuperLUStat_t stat;
    StatInit(&stat);
    int info = 0;
    dgssvx(&options, &a, permC.data(), permR.data(), etree.data(), equed, R.data(), C.data(), &l, &u, nullptr, 0, &bm,
           &xm, &rpg, &rcond, &ferr, &berr, &glu, &memUsage, &stat, &info);
    if (info == 0 || info == n + 1) {
        Destroy_SuperNode_Matrix(&l);
        Destroy_CompCol_Matrix(&u);
    }
    Destroy_SuperMatrix_Store(&a);
    Destroy_SuperMatrix_Store(&bm);
    Destroy_SuperMatrix_Store(&xm);
    StatFree(&stat);
    return info;
}
