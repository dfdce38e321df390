// The D3DX vector and matrix helpers. Matrices are row-major and act on row vectors
// (v' = v x M), so a translation sits in the fourth row.
#pragma once

#include "platform/D3D9Types.h"

#include <cstdint>

namespace Platform {

struct D3DXVECTOR2 {
    float x = 0, y = 0;
};
struct D3DXVECTOR3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const D3DXVECTOR3&) const = default;
};
struct D3DXVECTOR4 {
    float x = 0, y = 0, z = 0, w = 0;
};
// A rotation as x, y, z (the axis times the sine of half the angle) and w (its cosine).
struct D3DXQUATERNION {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const D3DXQUATERNION&) const = default;
};
struct D3DXMATRIX {
    float m[4][4] = {};
    bool operator==(const D3DXMATRIX&) const = default;
};

D3DXVECTOR3 operator+(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
D3DXVECTOR3 operator-(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
D3DXVECTOR3 operator*(const D3DXVECTOR3& v, float s);

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
float D3DXVec3Length(const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// A zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (x, y, z, 1) x M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 0) x M.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// (x, y, z, 1) x M, undivided.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = a x b (a applied first).
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Null (out untouched) when the matrix is singular; determinant written when asked.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// About the (normalised) axis, clockwise looking along it towards the origin.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
// The rotation matrix of a unit quaternion, for row vectors.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Splits m into scale x rotation x translation. D3DERR_INVALIDCALL (outputs untouched)
// when a row of the upper 3x3 has no length.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m);
// A zero quaternion becomes the identity.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Along the shorter arc from a (t = 0) to b (t = 1); the result is normalised.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t);

// Left-handed: depth runs from 0 at zn to 1 at zf.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zn,
                                       float zf);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);

// Whether the ray from pos along dir meets the triangle (both faces); u and v weigh p1
// and p2 (hit = p0 + u (p1 - p0) + v (p2 - p0)) and dist counts lengths of dir.
bool D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* pos,
                      const D3DXVECTOR3* dir, float* u, float* v, float* dist);

// Bytes of one vertex of the stream: the end of its furthest element.
uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, uint32_t stream);

}  // namespace Platform
