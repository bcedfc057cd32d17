#version 450
// Storage-buffer atomics from every invocation of four workgroups: a
// counter, a maximum, a minimum, an or of bits and a histogram of sums.
layout(local_size_x = 64) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block {
    uint count;
    uint maximum;
    uint minimum;
    uint bits;
    uint sums[8];
} cp_s0;

void main() {
    uint i = gl_GlobalInvocationID.x;
    atomicAdd(cp_s0.count, 1u);
    atomicMax(cp_s0.maximum, i * 3u);
    atomicMin(cp_s0.minimum, i + 100u);
    atomicOr(cp_s0.bits, 1u << (i % 32u));
    atomicAdd(cp_s0.sums[i % 8u], i);
}
