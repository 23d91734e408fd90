/* A version note written the way a resource compiler writes versions ("2, 1, 0, 5"), in an object
   file of its own for the version reader's tests. */
struct FixtureNote
{
    unsigned nameSize, descSize, type;
    char name[8];
    char desc[12];
};

__attribute__((section(".note.tumblix.fixture"), aligned(4), used))
const struct FixtureNote kFixtureVersionNote = {8, 11, 1, "Ostrane", "2, 1, 0, 5"};
