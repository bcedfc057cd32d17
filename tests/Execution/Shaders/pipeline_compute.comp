#version 450
// A compute stage with a constant buffer, a storage buffer, a storage image
// and double-precision arithmetic, which needs the device's shaderFloat64.
layout(local_size_x = 32) in;

layout(std140, set = 0, binding = 1) uniform cp_c3_block { vec4 data[4096]; } cp_c3;
layout(std430, set = 0, binding = 2) buffer cp_s0_block { uint data[]; } cp_s0;
layout(set = 0, binding = 3, r32ui) uniform uimage2D cp_i_2d;

void main() {
    uint i = gl_GlobalInvocationID.x;
    double scaled = double(cp_c3.data[i / 4u][i % 4u]) * 3.0lf;
    cp_s0.data[i] = uint(scaled);
    imageStore(cp_i_2d, ivec2(i, 0), uvec4(i));
}
