#!/usr/bin/env bash
# Links a small library as the NDK links one for a 64-bit ARM device: clang for
# aarch64-linux-android (API 29), no glibc (-nostdlib), against stand-ins of bionic's libc.so
# and of liblog.so that carry only their names, with 16 KiB pages and x18 left alone. The device
# check must pass it; this machine has no NDK to build the game's own library so. The same
# library linked for 4 KiB pages (as older NDKs did) is what it must refuse: its LOAD segments,
# and its read-only-after-relocation part ending in a page that its writable data shares.
#   android-sample.sh OUT_DIR      -> OUT_DIR/libsample.so, OUT_DIR/libsample-4k.so
set -euo pipefail
out=$1
mkdir -p "$out"
clang=$(command -v clang || command -v clang-14)
ld=$(command -v aarch64-linux-gnu-ld)
target=(--target=aarch64-linux-android29 -fPIC -ffixed-x18 -O2 -nostdlib)
cat >"$out/sample.c" <<'C'
/* An entry point that logs, as the game's does. */
int __android_log_write(int priority, const char* tag, const char* text);
/* Written after loading (.data), and a pointer relocated once, then read-only (.data.rel.ro). */
int loads = 0;
int* const counted = &loads;
__attribute__((visibility("default"))) int JNI_OnLoad(void* vm, void* reserved) {
  (void)vm;
  (void)reserved;
  ++*counted;
  __android_log_write(3, "main", "loaded");
  return 0x00010006;
}
C
echo 'int __android_log_write(int p, const char* t, const char* x) { (void)p; (void)t; (void)x; return 0; }' \
  >"$out/log.c"
echo 'void __sample_libc(void) {}' >"$out/libc.c"
"$clang" "${target[@]}" -fvisibility=hidden -c "$out/sample.c" -o "$out/sample.o"
"$clang" "${target[@]}" -c "$out/log.c" -o "$out/log.o"
"$clang" "${target[@]}" -c "$out/libc.c" -o "$out/libc.o"
"$ld" -shared -soname liblog.so -o "$out/liblog.so" "$out/log.o"
"$ld" -shared -soname libc.so -o "$out/libc.so" "$out/libc.o"
"$ld" -shared -z max-page-size=16384 --no-undefined -soname libsample.so -o "$out/libsample.so" \
  "$out/sample.o" "$out/liblog.so" "$out/libc.so"
"$ld" -shared -z max-page-size=4096 --no-undefined -soname libsample.so -o "$out/libsample-4k.so" \
  "$out/sample.o" "$out/liblog.so" "$out/libc.so"
