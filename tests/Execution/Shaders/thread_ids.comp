#version 450
// Thread ids in three dimensions: every invocation of a 4x2x2 workgroup in a
// 2x2x2 grid writes its global id and local index to the word that its
// global id selects.
layout(local_size_x = 4, local_size_y = 2, local_size_z = 2) in;

layout(std430, set = 0, binding = 1) buffer cp_s0_block { uint data[]; } cp_s0;

void main() {
    uvec3 id = gl_GlobalInvocationID;
    uint index = id.x + 8u * id.y + 32u * id.z;
    cp_s0.data[index] = id.x | (id.y << 8) | (id.z << 16) | (gl_LocalInvocationIndex << 24);
}
