#version 450
// Shared memory across a workgroup: every invocation stores one word into
// shared memory, waits at the barrier, and reads the word its mirror
// invocation stored. gl_WorkGroupSize makes the module declare the
// WorkgroupSize built-in.
layout(local_size_x = 64) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block { uint data[]; } cp_s0;
layout(std430, set = 0, binding = 2) buffer cp_s1_block { uint data[]; } cp_s1;

shared uint tile[64];

void main() {
    uint local = gl_LocalInvocationID.x;
    tile[local] = cp_s0.data[gl_GlobalInvocationID.x];
    barrier();
    cp_s1.data[gl_GlobalInvocationID.x] = tile[gl_WorkGroupSize.x - 1u - local];
}
