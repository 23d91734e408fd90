// A stand-in decoder library that has five of the six entries the driver needs (no
// "ov_open_callbacks"): the driver must treat it as no decoder at all.
extern "C" {
__attribute__((visibility("default"))) int ov_clear(void*)
{
    return 0;
}
__attribute__((visibility("default"))) long ov_read(void*, char*, int, int, int, int, int*)
{
    return 0;
}
__attribute__((visibility("default"))) long long ov_pcm_total(void*, int)
{
    return 0;
}
__attribute__((visibility("default"))) void* ov_info(void*, int)
{
    return nullptr;
}
__attribute__((visibility("default"))) void* ov_comment(void*, int)
{
    return nullptr;
}
}
