// Octree builds: the octree of a model of 100,000 scattered faces in 1,000 subdivisions, of a flat level floor of
// 10,000 long thin faces 5,000 units across (in a hall whose four corner posts are 5,000 units
// tall), and of 64 faces each spanning the whole 5,000 units, against the same faces placed in
// a flat list (each face's bounds measured and stored, which is where a build starts). Each
// build runs in a child process of its own, so that its peak memory (resident set, the model
// included) is its own; the model without any build is measured the same way. Reports the mean
// and the worst of the runs, the ratio to the flat list, the peak memory and the tree's nodes
// and face records. A build that takes longer than the time limit (first argument, seconds,
// 120 unless given) is reported as such.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_timing.h"
#include "picking_scene.h"
#include "../src/zelVOctreeFaceCorners.h"
#include "zelVFace.h"
#include "zelVModel.h"
#include "zelVOctree.h"
#include "zelVStateNode.h"
#include "zelVSubdivisionInfo.h"
#include "zelVTestDriver.h"
#include "zelVVtx3List_Partition.h"
#include "zelVideoInit.h"
#include "zelBenchReport.h"

namespace
{

void AddTriangles(CZelVModel* model, const char* name, const std::vector<float>& positions)
{
    CZelVStateNode state;
    // One list holds at most 0xFFFF vertices.
    for (size_t first = 0; first < positions.size(); first += 3 * 0xFFF0)
    {
        const size_t count = std::min<size_t>(positions.size() - first, 3 * 0xFFF0) / 3;
        std::vector<ZELWORD> indices(count);
        for (size_t i = 0; i < count; ++i)
            indices[i] = ZELWORD(i);
        model->AddPolygonToModel(ZEL_MESH_TRIANGLES, ZELDWORD(count), positions.data() + first, nullptr, nullptr,
                                 nullptr, indices.data(), ZELDWORD(count), name, 0, &state);
    }
}

// The picking benchmark's scene: 1,000 subdivisions of 100 faces in a cube of 1,000 units.
void Scatter(CZelVModel* model)
{
    picking_scene::Build(model, 1000, 100, 0);
}

void Floor(CZelVModel* model)
{
    std::vector<float> floor;
    for (int i = 0; i < 10000; ++i)
    {
        const float z = 0.5f * float(i);
        floor.insert(floor.end(), {0, 0, z, 5000, 0, z, 0, 0, z + 0.4f});
    }
    AddTriangles(model, "floor", floor);
    std::vector<float> posts;
    for (float x : {0.0f, 4990.0f})
        for (float z : {0.0f, 4990.0f})
            posts.insert(posts.end(), {x, 0, z, x + 10, 0, z, x, 5000, z + 10});
    AddTriangles(model, "posts", posts);
}

void Spanning(CZelVModel* model)
{
    std::vector<float> faces;
    for (int i = 0; i < 64; ++i)
        faces.insert(faces.end(), {0, 0, 0, 5000, 2500, 5000, 2500, 5000, 0});
    AddTriangles(model, "span", faces);
}

// The flat list a build starts from: every face with its bounds.
size_t FlatList(CZelVModel* model, std::vector<ZelOctreeFace>& list)
{
    list.clear();
    for (CZelVSubdivisionInfo* s = model->GetFirstSubdivision(); s != nullptr; s = s->GetNext())
        for (ZELDWORD p = 0; p < s->GetPartitionCount(); ++p)
        {
            CZelVVtx3List_Partition* partition = s->GetPartition(p);
            partition->EnsureFaceList(1);
            for (ZELDWORD f = 0; f < partition->GetFaceCount(); ++f)
            {
                // Corners read as the build reads them: through the partition's list, locked.
                CZelVFace* face = partition->GetFace(f);
                ZelOctreeFaceCorners corners(face, 1);
                const VTriple* first = corners.GetCorner(0);
                if (first == nullptr)
                    continue;
                ZelOctreeFace record{face, partition, *first, *first};
                for (ZELDWORD k = 1; k < corners.GetCornerCount(); ++k)
                {
                    const VTriple* v = corners.GetCorner(k);
                    if (v == nullptr)
                        break;
                    record.min = VTriple{std::min(record.min.x, v->x), std::min(record.min.y, v->y),
                                         std::min(record.min.z, v->z)};
                    record.max = VTriple{std::max(record.max.x, v->x), std::max(record.max.y, v->y),
                                         std::max(record.max.z, v->z)};
                }
                list.push_back(record);
            }
        }
    return list.size();
}

enum class What
{
    Model,
    Flat,
    Octree
};

// In the child: builds the scene, then times the flat list or the octree.
void Measure(void (*scene)(CZelVModel*), What what, int runs)
{
    zelVideoInit();
    CZelVTestEngine engine;
    CZelVModel* model = engine.CreateModel();
    scene(model);
    std::vector<ZelOctreeFace> list;
    size_t faces = FlatList(model, list);
    list = std::vector<ZelOctreeFace>();
    Timing t;
    size_t nodes = 0, records = 0;
    if (what == What::Flat)
        t = TimeRuns(runs, [&] { FlatList(model, list); });
    if (what == What::Octree)
    {
        t = TimeRuns(runs, [&] { model->BuildOctree(); });
        T_ZELArray<CZelVOctreeNode*> all;
        model->GetOctree()->GetNodeArrayRecursive(all, 0);
        nodes = all.GetSize();
        for (ZELDWORD i = 0; i < all.GetSize(); ++i)
            records += all[i]->GetFaces().GetSize();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu %.6f %.6f %ld %zu %zu\n", faces, t.mean, t.worst, long(usage.ru_maxrss), nodes, records);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Result
{
    bool finished = false;
    size_t faces = 0, nodes = 0, records = 0;
    double mean = 0, worst = 0;
    long peakKb = 0;
};

Result RunChild(void (*scene)(CZelVModel*), What what, int runs, unsigned limit)
{
    int pipeFd[2];
    Result r;
    if (pipe(pipeFd) != 0)
        return r;
    // Nothing buffered here may reach the child's report.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(pipeFd[0]);
        dup2(pipeFd[1], STDOUT_FILENO);
        alarm(limit);
        Measure(scene, what, runs);
    }
    close(pipeFd[1]);
    char line[256] = {};
    FILE* in = fdopen(pipeFd[0], "r");
    const bool got = in != nullptr && std::fgets(line, sizeof line, in) != nullptr;
    if (in != nullptr)
        std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got && WIFEXITED(status))
        r.finished = std::sscanf(line, "%zu %lf %lf %ld %zu %zu", &r.faces, &r.mean, &r.worst, &r.peakKb, &r.nodes,
                                 &r.records) == 6;
    if (!r.finished && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM))
        std::fprintf(stderr, "measuring child ended with status %d (signal %d)\n", status,
                     WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return r;
}

void Scenario(const char* title, void (*scene)(CZelVModel*), int runs, unsigned limit)
{
    const Result model = RunChild(scene, What::Model, 0, limit);
    const Result flat = RunChild(scene, What::Flat, runs, limit);
    const Result tree = RunChild(scene, What::Octree, runs, limit);
    zelBenchPrintf("%s (%zu faces; the model alone peaks at %.1f MB)\n", title, model.faces, model.peakKb / 1024.0);
    if (flat.finished)
        zelBenchPrintf("  flat list  mean %9.3f ms  worst %9.3f ms  peak %8.1f MB\n", flat.mean * 1e3, flat.worst * 1e3,
                       flat.peakKb / 1024.0);
    if (!tree.finished)
    {
        zelBenchPrintf("  octree     did not finish within %u s\n", limit);
        return;
    }
    zelBenchPrintf("  octree     mean %9.3f ms  worst %9.3f ms  peak %8.1f MB  (%.1fx the flat list; %zu nodes, "
                   "%zu face records)\n",
                   tree.mean * 1e3, tree.worst * 1e3, tree.peakKb / 1024.0, flat.mean > 0 ? tree.mean / flat.mean : 0.0,
                   tree.nodes, tree.records);
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned limit = argc > 1 ? unsigned(std::atoi(argv[1])) : 120u;
    zelBenchPrintf("Octree build against the flat list of the same faces (%u s limit per build)\n", limit);
    Scenario("100,000 scattered faces in 1,000 subdivisions", &Scatter, 5, limit);
    Scenario("flat floor of 10,000 long thin faces, 5,000 across", &Floor, 20, limit);
    Scenario("64 faces spanning 5,000 units", &Spanning, 20, limit);
    return 0;
}
