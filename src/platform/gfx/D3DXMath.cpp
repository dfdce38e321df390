// The D3DX vector and matrix helpers.
#include "platform/gfx/D3DXMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Platform {

// Does the vector, matrix, quaternion and ray arithmetic for row vectors, with no state kept
// between calls. Larger operations rest on a few small ones: transforms go through
// D3DXVec4Transform, the X, Y and Z rotations through D3DXMatrixRotationAxis, determinant and
// inverse through Adjugate, and the quaternion results of slerp, normalise and decompose through
// Normalized. Functions with an out parameter return that pointer so calls can be nested, though
// D3DXMatrixInverse gives null for a singular matrix. Vector, product, transpose, inverse and
// quaternion results are complete before out is written, so out may also be an input.
D3DXVECTOR3 operator+(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DXVECTOR3 operator-(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 operator*(const D3DXVECTOR3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float D3DXVec3Length(const D3DXVECTOR3* v)
{
    return std::sqrt(D3DXVec3Dot(v, v));
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // A vector whose squares underflow counts as zero too: with components near 1e-30 the dot
    // product is 0 in float, and the result is the zero vector, not a unit one.
    const float length = D3DXVec3Length(v);
    *out = length > 0.0f ? *v * (1.0f / length) : D3DXVECTOR3{};
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR4 in = *v;
    // All four sums are gathered here before out is written; storing x straight away would spoil
    // the later columns when out and v are the same vector.
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = in.x * m->m[0][c] + in.y * m->m[1][c] + in.z * m->m[2][c] + in.w * m->m[3][c];
    *out = {r[0], r[1], r[2], r[3]};
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const D3DXVECTOR4 in{v->x, v->y, v->z, 1.0f};
    return D3DXVec4Transform(out, &in, m);
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    // The divide that follows has no test for zero, so v must not land on w = 0. With a
    // D3DXMatrixPerspectiveFovLH matrix, w is the depth z, which rules out points in the plane of
    // the eye.
    D3DXVec3Transform(&r, v, m);
    *out = {r.x / r.w, r.y / r.w, r.z / r.w};
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // With w at 0 the fourth row drops out, so directions turn and scale but do not move. The
    // matrix is applied as it is: for surface normals under uneven scaling the caller has to pass
    // the inverse transpose.
    const D3DXVECTOR4 in{v->x, v->y, v->z, 0.0f};
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &in, m);
    *out = {r.x, r.y, r.z};
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = {};
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // The product is built aside because each input element is read four times; writing into out
    // directly would break calls where out is a or b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Built aside for in-place use: otherwise m[0][1] would be overwritten before m[1][0] had
    // taken its value.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

namespace {

// Cofactor expansion in double; the matrix of cofactors, transposed, and the determinant.
double Adjugate(const D3DXMATRIX& m, double adj[4][4])
{
    // Flattened so that a[i] is row i / 4, column i % 4; inv below uses the same numbering.
    // Working in double keeps the differences of triple products from losing the digits they would
    // lose in float.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m.m[i / 4][i % 4];
    double inv[16];
    // inv[0], inv[4], inv[8] and inv[12] are the signed cofactors of a[0] to a[3]. They land in
    // the first column because the adjugate is the cofactor matrix transposed.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    for (int i = 0; i < 16; ++i) adj[i / 4][i % 4] = inv[i];
    // Expansion along the first row, reusing the cofactors above. For a scaling by 2, 3, 4, inv[0]
    // is 3 x 4 x 1 = 12 and the determinant 2 x 12 = 24; the inverse then gets 12 / 24 = 0.5 at
    // [0][0].
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    double adj[4][4];
    return static_cast<float>(Adjugate(*m, adj));
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    double adj[4][4];
    const double det = Adjugate(*m, adj);
    // Written before the singular test, so the caller gets the determinant even when the result is
    // null.
    if (determinant) *determinant = static_cast<float>(det);
    // Only an exact zero, an infinity or a NaN is refused. A nearly singular matrix is still
    // inverted and can give very large elements.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(adj[i][j] / det);
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z)
{
    *out = {};
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    out->m[3][3] = 1.0f;
    return out;
}

// A positive angle turns +y towards +z: row 1 comes out as (0, cos, sin). Likewise
// D3DXMatrixRotationY turns +z towards +x and D3DXMatrixRotationZ turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis{1, 0, 0};
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis{0, 1, 0};
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    const D3DXVECTOR3 axis{0, 0, 1};
    return D3DXMatrixRotationAxis(out, &axis, angle);
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 n;
    // The formula below holds for a unit axis only, so any non-zero length is accepted here. A
    // zero axis stays zero and leaves cos(angle) on the diagonal, which is no rotation, so callers
    // must pass a direction.
    D3DXVec3Normalize(&n, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMatrixIdentity(out);
    out->m[0][0] = t * n.x * n.x + c;
    out->m[0][1] = t * n.x * n.y + s * n.z;
    out->m[0][2] = t * n.x * n.z - s * n.y;
    out->m[1][0] = t * n.x * n.y - s * n.z;
    out->m[1][1] = t * n.y * n.y + c;
    out->m[1][2] = t * n.y * n.z + s * n.x;
    out->m[2][0] = t * n.x * n.z + s * n.y;
    out->m[2][1] = t * n.y * n.z - s * n.x;
    out->m[2][2] = t * n.z * n.z + c;
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf)
{
    // The cotangent of half the vertical angle, so that a point on the upper edge of the view ends
    // at y = 1 after the divide. For 90 degrees, tan(45) is 1 and the scale is 1.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    *out = {};
    out->m[0][0] = yScale / aspect;
    out->m[1][1] = yScale;
    // Together with m[3][2] this maps depth after the divide by w. With zn = 1 and zf = 5 the
    // terms are 1.25 and -1.25: z = 1 gives 0, z = 5 gives 5 / 5 = 1, and z = 2 already gives 1.25
    // / 2 = 0.625. The two planes must differ.
    out->m[2][2] = zf / (zf - zn);
    // Copies the view depth into w, which is what makes the later divide shrink distant points.
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zn * zf / (zf - zn);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf)
{
    *out = {};
    out->m[0][0] = 2.0f / width;
    out->m[1][1] = 2.0f / height;
    // Depth is linear here, as w stays 1: with zn = 1 and zf = 5 it is 0.25 z - 0.25.
    out->m[2][2] = 1.0f / (zf - zn);
    out->m[3][2] = zn / (zn - zf);
    out->m[3][3] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top, float zn,
                                       float zf)
{
    *out = {};
    out->m[0][0] = 2.0f / (right - left);
    out->m[1][1] = 2.0f / (top - bottom);
    out->m[2][2] = 1.0f / (zf - zn);
    // Shifts the middle of the range to 0. For left = 0 and right = 800, x becomes x / 400 - 1,
    // running from -1 to 1. Passing bottom = 600 and top = 0 makes the y scale negative, so y = 0
    // ends at 1 and y = 600 at -1, as pixel rows need.
    out->m[3][0] = (left + right) / (left - right);
    out->m[3][1] = (top + bottom) / (bottom - top);
    out->m[3][2] = zn / (zn - zf);
    out->m[3][3] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    D3DXVECTOR3 z, x, y;
    const D3DXVECTOR3 forward = *at - *eye;
    D3DXVec3Normalize(&z, &forward);
    // The order of the factors gives a left-handed basis. up need be neither unit nor square to
    // the view, but must not be parallel to it, or x and then y would be zero. y needs no
    // normalising, being the product of two perpendicular unit vectors.
    D3DXVec3Cross(&x, up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    *out = {};
    const D3DXVECTOR3 axes[3] = {x, y, z};
    // The axes go into columns, which transposes and so inverts the camera's rotation; the fourth
    // row then carries the eye to the origin. With the eye at (0, 0, -5) looking at the origin,
    // m[3][2] is 5, so the origin lies at depth 5.
    for (int c = 0; c < 3; ++c) {
        out->m[0][c] = axes[c].x;
        out->m[1][c] = axes[c].y;
        out->m[2][c] = axes[c].z;
        out->m[3][c] = -D3DXVec3Dot(&axes[c], eye);
    }
    out->m[3][3] = 1.0f;
    return out;
}

bool D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* pos,
                      const D3DXVECTOR3* dir, float* u, float* v, float* dist)
{
    const D3DXVECTOR3 edge1 = *p1 - *p0, edge2 = *p2 - *p0;
    D3DXVECTOR3 p;
    D3DXVec3Cross(&p, dir, &edge2);
    const float det = D3DXVec3Dot(&edge1, &p);
    // The determinant nears zero when the ray runs parallel to the triangle's plane or the
    // triangle has no area. Its sign tells the face, so taking the absolute value admits both. The
    // limit is absolute and therefore depends on the lengths of the edges and of dir.
    if (std::fabs(det) < 1e-12f) return false;
    const float inverse = 1.0f / det;
    const D3DXVECTOR3 t = *pos - *p0;
    const float uu = D3DXVec3Dot(&t, &p) * inverse;
    if (uu < 0.0f || uu > 1.0f) return false;
    D3DXVECTOR3 q;
    D3DXVec3Cross(&q, &t, &edge1);
    const float vv = D3DXVec3Dot(dir, &q) * inverse;
    // uu + vv above 1 lies beyond the edge from p1 to p2. For the triangle (0,0,0), (1,0,0),
    // (0,1,0) and a ray from (0.25, 0.25, -2) along +z, det is -1, both weights are 0.25 and the
    // distance is 2.
    if (vv < 0.0f || uu + vv > 1.0f) return false;
    const float d = D3DXVec3Dot(&edge2, &q) * inverse;
    if (d < 0.0f) return false;
    // The outputs are optional and are written only on a hit; after a miss they keep their old
    // values.
    if (u) *u = uu;
    if (v) *v = vv;
    if (dist) *dist = d;
    return true;
}

uint32_t D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* elements, uint32_t stream)
{
    uint32_t size = 0;
    // Takes the furthest end rather than a sum, so gaps, overlaps and the order of elements do not
    // matter: an 8-byte element at offset 16 gives 24 even when listed first. The list must end
    // with stream 0xFF; a null list or an unused stream gives 0.
    for (; elements != nullptr && elements->Stream != 0xFF; ++elements)
        if (elements->Stream == stream) size = std::max(size, uint32_t(elements->Offset) + DeclTypeSize(elements->Type));
    return size;
}


D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    // No length is divided out, so q must be unit already. With z = w = 0.7071, row 0 becomes (0,
    // 1, 0), the same quarter turn as D3DXMatrixRotationZ.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMatrixIdentity(out);
    out->m[0][0] = 1 - 2 * (y * y + z * z);
    out->m[0][1] = 2 * (x * y + z * w);
    out->m[0][2] = 2 * (x * z - y * w);
    out->m[1][0] = 2 * (x * y - z * w);
    out->m[1][1] = 1 - 2 * (x * x + z * z);
    out->m[1][2] = 2 * (y * z + x * w);
    out->m[2][0] = 2 * (x * z + y * w);
    out->m[2][1] = 2 * (y * z - x * w);
    out->m[2][2] = 1 - 2 * (x * x + y * y);
    return out;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m)
{
    float s[3];
    for (int row = 0; row < 3; ++row) {
        // Scale comes first for row vectors, so it multiplies whole rows and each row's length is
        // its factor. The rows are expected to be perpendicular and not mirrored, since a positive
        // scale and a rotation can express neither shear nor reflection.
        s[row] = std::sqrt(m->m[row][0] * m->m[row][0] + m->m[row][1] * m->m[row][1] + m->m[row][2] * m->m[row][2]);
        // Written as a negation so that a NaN length is refused along with zero.
        if (!(s[row] > 0)) return D3DERR_INVALIDCALL;
    }
    float r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row][col] = m->m[row][col] / s[row];
    D3DXQUATERNION q;
    const float trace = r[0][0] + r[1][1] + r[2][2];
    // The trace is 4w^2 - 1, so a positive one means |w| is above 0.5 and k = 4w is a sound
    // divisor. Otherwise the largest diagonal element picks the largest of x, y and z, keeping k
    // at 2 or more. A half turn about x has diagonal (1, -1, -1) and trace -1; the next branch
    // gives k = 4 and q = (1, 0, 0, 0).
    if (trace > 0) {
        const float k = std::sqrt(trace + 1) * 2;
        q = {(r[1][2] - r[2][1]) / k, (r[2][0] - r[0][2]) / k, (r[0][1] - r[1][0]) / k, k / 4};
    } else if (r[0][0] >= r[1][1] && r[0][0] >= r[2][2]) {
        const float k = std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q = {k / 4, (r[0][1] + r[1][0]) / k, (r[2][0] + r[0][2]) / k, (r[1][2] - r[2][1]) / k};
    } else if (r[1][1] >= r[2][2]) {
        const float k = std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q = {(r[0][1] + r[1][0]) / k, k / 4, (r[1][2] + r[2][1]) / k, (r[2][0] - r[0][2]) / k};
    } else {
        const float k = std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q = {(r[2][0] + r[0][2]) / k, (r[1][2] + r[2][1]) / k, k / 4, (r[0][1] - r[1][0]) / k};
    }
    if (scale) *scale = {s[0], s[1], s[2]};
    if (rotation) D3DXQuaternionNormalize(rotation, &q);
    if (translation) *translation = {m->m[3][0], m->m[3][1], m->m[3][2]};
    return D3D_OK;
}

namespace {

// Works on values, so a quaternion just computed need not make a trip through memory.
inline D3DXQUATERNION Normalized(float x, float y, float z, float w)
{
    const float square = x * x + y * y + z * z + w * w;
    float inverse;
    if (std::fabs(square - 1) < 1e-4f) {
        // Nearly unit already (a slerp of unit keys): one Newton step for 1 / sqrt from 1,
        // whose error, below 0.375 (square - 1)^2, is under float precision here.
        inverse = 1.5f - 0.5f * square;
    } else {
        const float length = std::sqrt(square);
        // The empty braces give the identity, since w defaults to 1. The negated test sends a NaN
        // length the same way.
        if (!(length > 0)) return {};
        inverse = 1 / length;
    }
    return {x * inverse, y * inverse, z * inverse, w * inverse};
}

// sin(s x angle) / sin(angle) from cos(angle), as the power series in (cos(angle) - 1),
// without the inverse cosine and the sines: four terms are exact to float precision for
// angles up to 0.24 radians (cosine 0.97), eight up to 0.72 (cosine 0.75).
template <size_t... Term> inline float SlerpWeight(float s, float cosine, std::index_sequence<Term...>)
{
    // Term i: 1 / (i (2i + 1)) and i / (2i + 1).
    static constexpr float u[8] = {1.0f / 3, 1.0f / 10, 1.0f / 21, 1.0f / 36, 1.0f / 55, 1.0f / 78, 1.0f / 105, 1.0f / 136};
    static constexpr float v[8] = {1.0f / 3, 2.0f / 5, 3.0f / 7, 4.0f / 9, 5.0f / 11, 6.0f / 13, 7.0f / 15, 8.0f / 17};
    // The highest term is taken first, so four terms use entries 3, 2, 1, 0 of the tables; the
    // pack must hold one to eight terms.
    constexpr size_t last = sizeof...(Term) - 1;
    const float below = cosine - 1;
    const float square = s * s;
    float r = 1;
    // Horner's rule from the last term down, written out.
    ((r = 1 + (square * u[last - Term] - v[last - Term]) * below * r), ...);
    // At s = 1 the last step has 1/3 - 1/3 = 0, so the weight is exactly 1, and at s = 0 it is
    // exactly 0. At cosine 1 the weight is simply s, where dividing the sines would be 0 / 0.
    return s * r;
}

}  // namespace

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t)
{
    D3DXQUATERNION to = *b;
    float cosine = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    // q and -q are the same rotation, so flipping b when the dot product is negative picks the
    // shorter arc. At t = 1 the result may then be -b, equal as a rotation but not component by
    // component.
    if (cosine < 0) {
        to = {-b->x, -b->y, -b->z, -b->w};
        cosine = -cosine;
    }
    float wa, wb;
    if (cosine >= 0.97f) {
        // Rounding can lift the dot product of two unit quaternions slightly above 1, hence the
        // clamp.
        wa = SlerpWeight(1 - t, std::min(cosine, 1.0f), std::make_index_sequence<4>());
        wb = SlerpWeight(t, std::min(cosine, 1.0f), std::make_index_sequence<4>());
    } else if (cosine >= 0.75f) {
        wa = SlerpWeight(1 - t, cosine, std::make_index_sequence<8>());
        wb = SlerpWeight(t, cosine, std::make_index_sequence<8>());
    } else {
        // Here the cosine is below 0.75, so the sine is at least about 0.66 and the division stays
        // well conditioned.
        const float angle = std::acos(cosine);
        const float sine = std::sqrt(1 - cosine * cosine);
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    *out = Normalized(wa * a->x + wb * to.x, wa * a->y + wb * to.y, wa * a->z + wb * to.z, wa * a->w + wb * to.w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    *out = Normalized(q->x, q->y, q->z, q->w);
    return out;
}

}  // namespace Platform
