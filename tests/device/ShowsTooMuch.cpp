// A library that shows more than its entry point, for the checker to refuse: the check of the
// device library must be able to fail.
extern "C" __attribute__((visibility("default"))) int JNI_OnLoad(void*, void*) {
  return 0x00010006;
}
extern "C" __attribute__((visibility("default"))) int pmp_shown_by_mistake() {
  return 1;
}
