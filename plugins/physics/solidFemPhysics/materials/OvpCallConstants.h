#pragma once
// The constants of the point a material call works at, read once at its
// start: a return evaluates its surfaces dozens or hundreds of times at that
// point, and every evaluation would read every property again. One open
// call per thread and material type; a call opened inside another (another
// point) finds nothing and reads its own. Included by material sources only.

#include <armadillo>

class OvElement;

template <class Material, class Constants>
class OvpCallConstants
{
public:
    // The constants at (e, coords, gauss) when the call open on this thread
    // is m's at that point, else null.
    static const Constants* find(const Material* m, const OvElement* e, const arma::vec* coords, int gauss)
    {
        const Point& p = point();
        return p.m && p.m == m && p.e == e && p.coords == coords && p.gauss == gauss ? &p.k : nullptr;
    }
    // Opens the call at the point with its constants unless one is open;
    // true when this one opened it.
    static bool open(const Material* m, const OvElement* e, const arma::vec* coords, int gauss, const Constants& k)
    {
        Point& p = point();
        if (p.m)
            return false;
        p = Point{m, e, coords, gauss, k};
        return true;
    }
    static void close() { point() = Point(); }

    // Open for the scope's duration, however the call ends.
    class Scope
    {
    public:
        Scope(const Material* m, const OvElement* e, const arma::vec* coords, int gauss, const Constants& k)
            : owner_(open(m, e, coords, gauss, k))
        {
        }
        ~Scope()
        {
            if (owner_)
                close();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool owner_;
    };

private:
    struct Point {
        const Material* m = nullptr;
        const OvElement* e = nullptr;
        const arma::vec* coords = nullptr;
        int gauss = -1;
        Constants k{};
    };
    static Point& point()
    {
        thread_local Point p;
        return p;
    }
};
