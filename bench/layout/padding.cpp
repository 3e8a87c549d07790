// Code that does nothing but take room: linked first, it moves every function of the
// benchmarks and the engine by TRUANT_LAYOUT_PADDING bytes (scripts/bench-layouts).
#ifndef TRUANT_LAYOUT_PADDING
#define TRUANT_LAYOUT_PADDING 0
#endif

#define TRUANT_STRINGIFY_(x) #x
#define TRUANT_STRINGIFY(x) TRUANT_STRINGIFY_(x)

__asm__(
    ".text\n"
    ".globl truant_layout_padding\n"
    "truant_layout_padding:\n"
    "  .skip " TRUANT_STRINGIFY(TRUANT_LAYOUT_PADDING) ", 0xcc\n");
