#version 450
// Constant-buffer read: constant buffer slot 3, declared as the translator
// declares constant buffers (4096 four-component vectors, std140), copied
// word by word, plus one, into a storage buffer.
layout(local_size_x = 32) in;

layout(std140, set = 0, binding = 1) uniform cp_c3_block { vec4 data[4096]; } cp_c3;
layout(std430, set = 0, binding = 2) buffer cp_s0_block { uint data[]; } cp_s0;

void main() {
    uint i = gl_GlobalInvocationID.x;
    cp_s0.data[i] = floatBitsToUint(cp_c3.data[i / 4u][i % 4u]) + 1u;
}
