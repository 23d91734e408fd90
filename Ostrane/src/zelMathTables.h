// Start-up and teardown of the math helpers' lookup table, called by zelInit and zelDestroy.
#pragma once

// Builds the inverse-square-root table when it does not exist yet.
void zelBuildInvSqrtTable();

// Hands the table back to the allocator; the next InvSqrt builds it again.
void zelFreeInvSqrtTable();
