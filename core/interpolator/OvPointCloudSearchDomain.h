#pragma once

// How a cloud interpolator finds its sources; any value other than
// closest searches by radius. Option words "radius" and "closest".
enum OvPointCloudSearchDomain {
    OV_SEARCH_RADIUS = 0,   // every source within the search value
    OV_SEARCH_CLOSEST = 1   // the search value (truncated) closest sources
};
