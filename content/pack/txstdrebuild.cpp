// txstdrebuild: the standard content pack rebuilt through the core's template-set writer
// (TxStdPackBuild.h), until the level compiler takes the "stdpack" mode.
//
//   txstdrebuild stdpack --templates <folder> --first <first-version std.ats> --out <std.ats>
#include "TxStdPackBuild.h"

int main(int argc, char** argv)
{
    return TxBuildStdPack(argc, argv);
}
