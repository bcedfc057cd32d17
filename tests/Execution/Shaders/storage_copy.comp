#version 450
// Storage-buffer read and write: every invocation reads one word of the
// first buffer and writes a word computed from it and its index to the
// second. Bindings as the tool hands them out: the support buffer at 0, the
// storage buffers after it.
layout(local_size_x = 64) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block { uint data[]; } cp_s0;
layout(std430, set = 0, binding = 2) buffer cp_s1_block { uint data[]; } cp_s1;

void main() {
    uint i = gl_GlobalInvocationID.x;
    cp_s1.data[i] = cp_s0.data[i] * 3u + i;
}
