#version 450
// Reads back what the host wrote into constant buffer 0 for the storage
// buffer whose address the description places at word 68 (byte 0x110):
// address low word, high word, size, and the word after them.
layout(local_size_x = 4) in;

layout(std140, set = 0, binding = 1) uniform cp_c0_block { vec4 data[4096]; } cp_c0;
layout(std430, set = 0, binding = 2) buffer cp_s0_block { uint data[]; } cp_s0;

void main() {
    uint i = gl_LocalInvocationID.x;
    cp_s0.data[i] = floatBitsToUint(cp_c0.data[17][i]);
}
