// Where a shipped level's objects show in the game's window: the level's checkpoint views and the
// domino its solution pushes, read from the level's compiled solution
// (<build>/content/levels/<name>.sol), and a point projected through a view as the game's camera
// does (45 degrees of vertical view, looking from the eye at the centre, up toward +y).
// Threads: any; nothing is shared.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace txplay
{

// The start view's checkpoint key (the 'o' key jumps back to it).
constexpr int kStartViewKey = 255;

struct Point3
{
    double x = 0, y = 0, z = 0;
};

struct LevelView
{
    Point3 eye;
    Point3 centre;
};

// What a level's solution file tells about the level's views and its push.
struct LevelSight
{
    std::map<int, LevelView> views; // by checkpoint key code
    Point3 pushed;                  // the centre of the domino the solution pushes
    bool hasPushed = false;
};

inline LevelSight ReadLevelSight(const std::filesystem::path& solution)
{
    LevelSight sight;
    std::ifstream in(solution);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "#")
            continue;
        words >> word;
        if (word == "view")
        {
            int key = 0;
            LevelView view;
            words >> key >> view.eye.x >> view.eye.y >> view.eye.z >> view.centre.x >> view.centre.y >> view.centre.z;
            if (words)
                sight.views[key] = view;
        }
        else if (word == "pushed")
        {
            words >> sight.pushed.x >> sight.pushed.y >> sight.pushed.z;
            sight.hasPushed = bool(words);
        }
    }
    return sight;
}

// The window position of a point seen through a view in a window of the size given; false when
// the point is behind the eye or outside the window.
inline bool ProjectToWindow(const LevelView& view, const Point3& point, int width, int height, int& x, int& y)
{
    constexpr double kHalfViewRadians = 22.5 * 3.14159265358979 / 180.0;
    auto minus = [](const Point3& a, const Point3& b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto cross = [](const Point3& a, const Point3& b) {
        return Point3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto unit = [&](const Point3& v) {
        const double length = std::sqrt(dot(v, v));
        return length > 0 ? Point3{v.x / length, v.y / length, v.z / length} : v;
    };
    const Point3 forward = unit(minus(view.centre, view.eye));
    const Point3 side = unit(cross(forward, Point3{0, 1, 0}));
    const Point3 up = cross(side, forward);
    const Point3 d = minus(point, view.eye);
    const double depth = dot(d, forward);
    if (depth <= 0 || width <= 0 || height <= 0)
        return false;
    const double t = std::tan(kHalfViewRadians);
    const double nx = dot(d, side) / (depth * t * double(width) / double(height));
    const double ny = dot(d, up) / (depth * t);
    x = int(std::lround((nx + 1.0) * 0.5 * width));
    y = int(std::lround((1.0 - ny) * 0.5 * height));
    return x >= 0 && x < width && y >= 0 && y < height;
}

} // namespace txplay
