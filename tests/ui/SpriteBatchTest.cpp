// The sprite batch on a headless device: buffer use, texture runs, colours, clip
// rectangles, the direct paths and device loss.
#include "ui/Colour.h"
#include "ui/SpriteBatch.h"

#include "UiDevice.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

using namespace Platform;

namespace {

using UI::BatchVertex;

// Queues a right triangle with legs of 10 and its corner at (x, 0), so a test can recognise it in
// the buffer by its first vertex's x. Texture, tint and blending are whatever the batch has in
// force.
void AddQuadTriangle(UI::SpriteBatch& batch, float x)
{
    // The explicit colour is there to be overridden: the batch writes its own colour, and the
    // colour test expects white where this vertex says 0x12345678.
    batch.AddTriangle(BatchVertex{x, 0, 0, 0, 0, 0x12345678u}, BatchVertex{x, 10, 0, 0, 1},
                      BatchVertex{x + 10, 0, 0, 1, 0});
}

TEST(SpriteBatch, AThousandTrianglesFillTheBufferAndTheNextLockDiscards)
{
    UiTest::BatchOnDevice on;
    ASSERT_EQ(on.batch.Begin(), S_OK);
    // 999 triangles are 2997 vertices, one triangle short of a full buffer, so nothing may be
    // drawn yet.
    for (int i = 0; i < 999; ++i) AddQuadTriangle(on.batch, 1.0f);
    EXPECT_TRUE(on.Draws().empty());
    EXPECT_EQ(on.batch.VertexCount(), 2997);
    // The thousandth triangle brings the count to 3000 and draws at once, without a call to Flush
    // or End. Both counters then start again from 0.
    AddQuadTriangle(on.batch, 1.0f);
    const auto draws = on.Draws();
    ASSERT_EQ(draws.size(), 1u);
    // In a draw record a is the primitive type, b the first vertex and c the number of triangles.
    EXPECT_EQ(draws[0].a, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draws[0].b, 0u);
    EXPECT_EQ(draws[0].c, 1000u);
    EXPECT_EQ(on.batch.VertexCount(), 0);
    EXPECT_EQ(on.batch.FlushedCount(), 0);
    // Locked again with DISCARD: the old vertices are gone.
    EXPECT_TRUE(on.batch.Locked());
    // The triangles so far all had x = 1, so a 0 here shows that their vertices are no longer in
    // the buffer.
    EXPECT_EQ(on.Vertices(0, 1)[0].x, 0.0f);
    // The ring: later flushes draw from where the last one stopped, without discarding.
    AddQuadTriangle(on.batch, 5.0f);
    // This draws one triangle from vertex 0 and leaves its vertices in place. The next triangle
    // takes vertices 3 to 5, and End draws that one alone.
    on.batch.Flush();
    AddQuadTriangle(on.batch, 6.0f);
    on.batch.End();
    const auto later = on.Draws();
    // The stream was not cleared, so the draw of the full buffer still counts: 1 + 2 = 3.
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[2].b, 3u);
    EXPECT_EQ(later[2].c, 1u);
    EXPECT_EQ(on.Vertices(0, 4)[0].x, 5.0f);
    EXPECT_EQ(on.Vertices(0, 4)[3].x, 6.0f);
    EXPECT_FALSE(on.batch.Locked());
}

TEST(SpriteBatch, OneDrawPerTextureRun)
{
    UiTest::BatchOnDevice on;
    ComPtr<IDirect3DTexture9> a, b;
    on.device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, a.Receive());
    on.device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, b.Receive());
    ASSERT_EQ(on.batch.Begin(), S_OK);
    // Five entries of two triangles each form three runs of 4, 2 and 4 triangles. Setting the
    // texture that is already in use must not split a run.
    for (IDirect3DTexture9* texture : {a.Get(), a.Get(), b.Get(), a.Get(), a.Get()}) {
        on.batch.SetTexture(texture);
        AddQuadTriangle(on.batch, 0);
        AddQuadTriangle(on.batch, 0);
    }
    on.batch.End();
    const auto draws = on.Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].c, 4u);
    // The first run's four triangles take 12 vertices, so the second run starts at vertex 12.
    EXPECT_EQ(draws[1].b, 12u);
    EXPECT_EQ(draws[1].c, 2u);
    EXPECT_EQ(draws[2].c, 4u);
    std::vector<uint64_t> textures;
    for (const Record& r : on.Draws(Command::SetTexture)) textures.push_back(r.object);
    // There is one bind per draw, in drawing order. Texture a is bound twice because b came
    // between its runs, so the runs of one texture are not merged across another.
    EXPECT_EQ(textures, (std::vector<uint64_t>{a->Id(), b->Id(), a->Id()}));
    // Each draw runs the batch's shaders with blending for premultiplied colours.
    EXPECT_EQ(on.device.RenderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(on.device.RenderState(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(on.Draws(Command::SetVertexShader).size(), 6u);  // set, then cleared, per draw

    // Additive blending flushes around the change and draws with ONE.
    on.device.ClearStream();
    ASSERT_EQ(on.batch.Begin(), S_OK);
    AddQuadTriangle(on.batch, 0);
    // One draw call has one blend state, so the triangle already queued must go out under the old
    // mode before the new one applies.
    on.batch.SetBlendMode(UI::kBlendAdditive);
    AddQuadTriangle(on.batch, 0);
    on.batch.End();
    EXPECT_EQ(on.Draws().size(), 2u);
    EXPECT_EQ(on.device.RenderState(D3DRS_DESTBLEND), D3DBLEND_ONE);
}

TEST(SpriteBatch, ColoursCarryOpacityTintAndSaturation)
{
    UiTest::BatchOnDevice on;
    UI::SpriteBatch& batch = on.batch;
    ASSERT_EQ(batch.Begin(), S_OK);
    AddQuadTriangle(batch, 0);  // plain: white whatever the vertex says
    // A control at opacity 0.5 inside a parent at opacity 0.5.
    batch.SetColourModulation(UI::PackColourARGB(0.5f * 0.5f, 1.0f, 1.0f, 1.0f));
    AddQuadTriangle(batch, 0);
    batch.SetColourModulation(0xFFFFFFFFu);
    batch.PushState(0xFF808080u);
    batch.PushSaturation(0.0f);
    AddQuadTriangle(batch, 0);
    batch.PopSaturation();
    batch.PopState();
    batch.PopState();  // an unbalanced pop keeps the last value
    AddQuadTriangle(batch, 0);
    // Nothing has been flushed, so the four triangles lie one after another and start at vertices
    // 0, 3, 6 and 9.
    const auto v = on.Vertices(0, 12);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // 0.5 x 0.5 = 0.25, and 0.25 x 255 = 63.75 is cut to 63. Alpha is left out of the conversion
    // to linear, so it can be compared directly.
    EXPECT_EQ(v[3].colour >> 24, 63u);
    EXPECT_EQ(v[6].colour, UI::ColourToLinear(0xFF808080u));
    EXPECT_EQ(v[6].saturation, 0.0f);
    EXPECT_EQ(v[9].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[9].saturation, 1.0f);

    // The D3DX paths grey with 0.3, 0.59 and 0.11: pure red is 0.3 x 255.
    batch.PushSaturation(0.0f);
    // 0.3 x 255 = 76.5 is cut to 76 (0x4C) and written to all three channels.
    EXPECT_EQ(batch.ModulateColour(0xFFFF0000u), 0xFF4C4C4Cu);
    // Blue gives 0.11 x 255 = 28.05, cut to 28 (0x1C), and the alpha of 0x80 passes through
    // unchanged.
    EXPECT_EQ(batch.ModulateColour(0x800000FFu), 0x801C1C1Cu);
    batch.PopSaturation();
    EXPECT_EQ(batch.ModulateColour(0xFFFF0000u), 0xFFFF0000u);
}

TEST(SpriteBatch, RectsQueueWhatQuadsOfTheirCornersQueue)
{
    // Triangles queued first decide where the quad lands: at the start, with room to
    // spare, filling the buffer exactly, or with its second triangle past the end.
    struct Case {
        const char* name;
        // Triangles queued ahead of the quad, which itself adds two: 998 + 2 fills the buffer
        // exactly, while with 999 the quad's first triangle completes the thousand and its second
        // starts the next buffer.
        int before;
        // When false, Begin is not called, and both ways of queueing must then leave nothing to
        // draw.
        bool locked;
        uint32_t tint;
        float saturation;
        std::vector<std::pair<uint32_t, uint32_t>> draws;  // first vertex, triangles
    };
    const Case cases[] = {
        {"an empty buffer", 0, true, 0xFFFFFFFFu, 1.0f, {{0, 2}}},
        {"tinted and greyed", 5, true, 0xFF808080u, 0.25f, {{0, 7}}},
        {"filling the buffer", 998, true, 0xFFFFFFFFu, 1.0f, {{0, 1000}}},
        {"past the end", 999, true, 0x80FF4000u, 0.5f, {{0, 1000}, {0, 1}}},
        {"not locked", 0, false, 0xFFFFFFFFu, 1.0f, {}},
    };
    for (const Case& c : cases) {
        // Runs one case on a device of its own, so neither run sees the other's buffer, and
        // returns the draws with the whole contents of the vertex buffer. The flag chooses between
        // AddRect and the same quad given by its corners.
        const auto queue = [&c](bool rect) {
            UiTest::BatchOnDevice on;
            ComPtr<IDirect3DTexture9> texture;
            on.device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive());
            if (c.locked) EXPECT_EQ(on.batch.Begin(), S_OK);
            on.batch.SetTexture(texture.Get());
            for (int i = 0; i < c.before; ++i) AddQuadTriangle(on.batch, 1.0f);
            // Tint and saturation are pushed after the leading triangles, so only the quad carries
            // them.
            on.batch.PushState(c.tint);
            on.batch.PushSaturation(c.saturation);
            // AddQuad takes the corners in the order top left, bottom left, top right, bottom
            // right; another order would give other bytes than AddRect.
            if (rect)
                on.batch.AddRect(1.5f, 2.5f, 40.5f, 30.5f, 0.25f, 0.125f, 0.75f, 0.5f);
            else
                on.batch.AddQuad(BatchVertex{1.5f, 2.5f, 0, 0.25f, 0.125f}, BatchVertex{1.5f, 30.5f, 0, 0.25f, 0.5f},
                                 BatchVertex{40.5f, 2.5f, 0, 0.75f, 0.125f}, BatchVertex{40.5f, 30.5f, 0, 0.75f, 0.5f});
            on.batch.End();
            std::vector<std::pair<uint32_t, uint32_t>> draws;
            for (const Record& r : on.Draws()) draws.emplace_back(r.b, r.c);
            const auto& bytes = on.batch.GetVertexBuffer()->Bytes();
            return std::pair{draws, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        };
        const auto [rectDraws, rectBytes] = queue(true);
        const auto [quadDraws, quadBytes] = queue(false);
        EXPECT_EQ(rectDraws, c.draws) << c.name;
        EXPECT_EQ(quadDraws, c.draws) << c.name;
        // Comparing every byte covers positions, texture coordinates, colours and saturation at
        // once, as well as the order in which the two triangles list their corners.
        EXPECT_TRUE(rectBytes == quadBytes) << c.name;
    }
}

TEST(SpriteBatch, EachQuadTakesTheColourOfItsOwnTintAndModulation)
{
    UiTest::BatchOnDevice on;
    UI::SpriteBatch& batch = on.batch;
    // Back and forth between two states, a third, then back to each: a colour kept from
    // an earlier state and handed to the wrong one shows here.
    struct State {
        uint32_t tint, modulation;
    };
    const State states[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFF808080u, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFF808080u, 0xFFFFFFFFu}, {0xFF808080u, 0x80FFFFFFu}, {0xFFFFFFFFu, 0x80FFFFFFu},
        {0xFF808080u, 0xFFFFFFFFu}, {0xFF4080C0u, 0x80FFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFF4080C0u, 0x80FFFFFFu}, {0xFF808080u, 0x80FFFFFFu},
    };
    ASSERT_EQ(batch.Begin(), S_OK);
    for (const State& state : states) {
        batch.PushState(state.tint);
        // Modulation is a plain value and not a stack: each round overwrites it, while the tint is
        // pushed and popped.
        batch.SetColourModulation(state.modulation);
        batch.AddRect(0, 0, 10, 10, 0, 0, 1, 1);
        batch.PopState();
    }
    // Eleven quads of six vertices are 66, far below the 3000 that would flush, so every quad can
    // still be read from vertex 0 on.
    const auto v = on.Vertices(0, std::size(states) * 6);
    for (size_t i = 0; i < std::size(states); ++i) {
        const State& s = states[i];
        // The order is multiply, premultiply, convert to linear. Tint 0xFF808080 with modulation
        // 0x80FFFFFF gives 0x80808080, then 0x80404040, then 0x800C0C0C. Converting before
        // premultiplying would give other values.
        const uint32_t expected = s.tint == 0xFFFFFFFFu && s.modulation == 0xFFFFFFFFu
                                      ? 0xFFFFFFFFu
                                      : UI::ColourToLinear(UI::PremultiplyAlpha(UI::MultiplyColours(s.tint, s.modulation)));
        for (size_t k = 0; k < 6; ++k) EXPECT_EQ(v[i * 6 + k].colour, expected) << "quad " << i << " vertex " << k;
    }
}

TEST(SpriteBatch, ClipRectanglesRoundToTheScissorRectangle)
{
    UiTest::BatchOnDevice on;
    UI::SpriteBatch& batch = on.batch;
    // Collects every scissor rectangle set since the device was made, in order; the record holds
    // left, top, right and bottom in a to d.
    auto scissors = [&] {
        std::vector<RECT> rects;
        for (const Record& r : on.Draws(Command::SetScissorRect))
            rects.push_back({int32_t(r.a), int32_t(r.b), int32_t(r.c), int32_t(r.d)});
        return rects;
    };
    UI::RectF out;
    batch.PushClipRect(out, {10.4f, 10.6f, 100.5f, 50.49f}, false);
    EXPECT_EQ(on.device.RenderState(D3DRS_SCISSORTESTENABLE), 1u);
    UI::RectF inner;
    // With true the rectangle is cut to the one in force: left is max(10.4, 50), top max(10.6, 0),
    // right min(100.5, 300) and bottom min(50.49, 20). The result keeps its fractions, so rounding
    // happens only for the device.
    batch.PushClipRect(inner, {50.0f, 0.0f, 300.0f, 20.0f}, true);
    EXPECT_EQ(inner, (UI::RectF{50.0f, 10.6f, 100.5f, 20.0f}));
    UI::RectF outside;
    // This one starts at 200, right of the current edge at 100.5. The empty intersection comes
    // back as an all-zero rectangle and not as one with its edges swapped.
    batch.PushClipRect(outside, {200.0f, 200.0f, 300.0f, 300.0f}, true);
    EXPECT_EQ(outside, UI::RectF{});
    batch.PopClipRect();
    batch.PopClipRect();
    const auto rects = scissors();
    // Three pushes and two pops each set a rectangle. The first and the last are both the outer
    // one, which shows that popping restores it.
    ASSERT_EQ(rects.size(), 5u);
    for (const RECT& r : {rects[0], rects[4]}) {
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 11);
        EXPECT_EQ(r.right, 101);
        EXPECT_EQ(r.bottom, 50);
    }
    // The last pop leaves no rectangle to restore, so it turns the scissor test off.
    batch.PopClipRect();
    EXPECT_EQ(on.device.RenderState(D3DRS_SCISSORTESTENABLE), 0u);
    EXPECT_TRUE(batch.ClipStack().empty());
}

TEST(SpriteBatch, ColouredStripsDrawAtMostTheirCopyAndRestoreTheState)
{
    UiTest::BatchOnDevice on;
    UI::SpriteBatch& batch = on.batch;
    std::vector<UI::StripVertex> many(700);
    // Depth 5, rhw 3 and colour 0 are values the draw has to replace in its copy, as checked
    // below.
    for (size_t i = 0; i < many.size(); ++i) many[i] = {float(i), float(i % 2), 5.0f, 3.0f, 0};
    on.device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    struct Case {
        int32_t count;
        uint32_t colour;
        uint32_t triangles;  // 0: nothing drawn
    };
    // A strip of n vertices has n - 2 triangles, and at most 512 vertices are drawn: 600 gives
    // 510, just as 512 does. Zero alpha alone still draws; only a colour of 0 as a whole, or fewer
    // than three vertices, draws nothing.
    for (const Case c : {Case{4, 0xFF00FF00u, 2}, Case{600, 0xFF00FF00u, 510}, Case{512, 0x00FFFFFFu, 510},
                         Case{4, 0, 0}, Case{2, 0xFFFFFFFFu, 0}, Case{-1, 0xFFFFFFFFu, 0}}) {
        SCOPED_TRACE(c.count);
        on.device.ClearStream();
        batch.DrawColouredStrip(many.data(), c.count, c.colour);
        const auto draws = on.Draws(Command::DrawPrimitiveUP);
        if (c.triangles == 0) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].a, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(draws[0].b, c.triangles);
        // The byte count also follows the limit: 510 triangles read 512 vertices and not the 600
        // asked for.
        EXPECT_EQ(draws[0].e, (c.triangles + 2) * sizeof(UI::StripVertex));
        UI::StripVertex first;
        // Here d is the offset of the draw's vertices in the recorded bytes. They are copied out
        // because those bytes need not be aligned for a StripVertex.
        std::memcpy(&first, on.device.StreamBytes().data() + draws[0].d, sizeof first);
        EXPECT_EQ(first.z, 0.0f);
        EXPECT_EQ(first.rhw, 1.0f);
        EXPECT_EQ(first.colour, UI::ColourToLinear(c.colour));
        EXPECT_EQ(on.device.RenderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    }
    // Lines keep their colour through the modulation and go through the line object.
    batch.DrawLine(1, 2, 3, 4, 0xFF808080u);
    // A line of colour 0 is dropped, so only the first call leaves a strip.
    batch.DrawLine(1, 2, 3, 4, 0);
    ASSERT_EQ(batch.GetLine()->Strips().size(), 1u);
    EXPECT_EQ(batch.GetLine()->Strips()[0].colour, UI::ColourToLinear(0xFF808080u));
}

TEST(SpriteBatch, DiscsAndArcsQueueFansOfTriangles)
{
    UiTest::BatchOnDevice on;
    ASSERT_EQ(on.batch.Begin(), S_OK);
    on.batch.DrawTexturedDisc(10, 0.5f, 100, 100, 0.5f, 0.5f);
    // 64 steps of pi / 32 in single precision stop just short of 2 pi: a tiny last one.
    EXPECT_EQ(on.batch.VertexCount(), 65 * 3);
    const auto v = on.Vertices(0, 3);
    EXPECT_FLOAT_EQ(v[1].y, 110.0f);  // angle 0 points down
    // The texture coordinate follows the same angle as the position: centre 0.5 plus radius 0.5.
    EXPECT_FLOAT_EQ(v[1].v, 1.0f);
    const int32_t before = on.batch.VertexCount();
    // A quarter ring, wrapping through 0, mirrored in x.
    on.batch.DrawTexturedArc(20, 10, 0.5f, 0.25f, 1.5f * 3.14159265f, 0.0f, true, false, 0, 0, 0.5f, 0.5f);
    // From 1.5 pi through 2 pi to 0 is pi / 2, or 16 steps of pi / 32. Each step of a ring is a
    // quad of two triangles, hence six vertices.
    EXPECT_EQ(on.batch.VertexCount() - before, 16 * 6);
    const auto arc = on.Vertices(size_t(before), 2);
    EXPECT_NEAR(arc[0].x, 20.0f, 1e-4f);  // sin(1.5 pi) = -1, mirrored
    // Equal angles mean an empty sector and not a full turn, although an end below the start wraps
    // around.
    on.batch.DrawTexturedArc(20, 10, 0.5f, 0.25f, 1.0f, 1.0f, false, false, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(on.batch.VertexCount() - before, 16 * 6) << "an empty sector draws nothing";
    on.batch.End();
}

TEST(SpriteBatch, DrawsTheSameAfterLossAndReset)
{
    UiTest::BatchOnDevice on;
    ComPtr<IDirect3DTexture9> texture;
    on.device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive());
    // Draws one fixed frame and returns its draw records, its first texture bind and its 15
    // vertices. Clearing the stream first keeps earlier frames out of the comparison.
    auto frame = [&] {
        on.device.ClearStream();
        on.device.BeginScene();
        EXPECT_EQ(on.batch.Begin(), S_OK);
        on.batch.SetTexture(texture.Get());
        for (int i = 0; i < 5; ++i) AddQuadTriangle(on.batch, float(i));
        on.batch.End();
        on.device.EndScene();
        std::vector<Record> draws = on.Draws();
        // Using at(0) makes a frame without a texture bind fail with an exception instead of
        // reading past an empty vector.
        draws.push_back(on.Draws(Command::SetTexture).at(0));
        return std::pair{draws, on.Vertices(0, 15)};
    };
    const auto [draws, vertices] = frame();
    // The buffer must be released before Reset, which in Direct3D 9 fails while default-pool
    // resources are still alive. The managed texture may stay and is used again in the second
    // frame.
    on.batch.OnDeviceLost();
    EXPECT_FALSE(on.batch.GetVertexBuffer());
    EXPECT_EQ(on.batch.Begin(), D3DERR_INVALIDCALL);  // no frame while lost
    ASSERT_EQ(on.device.Reset({800, 600, 0}), S_OK);
    ASSERT_EQ(on.batch.OnDeviceReset(on.device, {800, 600, 0}), S_OK);
    const auto [again, againVertices] = frame();
    EXPECT_EQ(again, draws);
    ASSERT_EQ(againVertices.size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(againVertices[i].x, vertices[i].x);
        EXPECT_EQ(againVertices[i].colour, vertices[i].colour);
    }
}

TEST(SpriteBatch, CreationReturnsTheFirstFailure)
{
    Device device;
    UI::SpriteBatch batch;
    // The failure applies to one creation only, so the second call on the same batch must get
    // through and leave it fully usable.
    device.FailNextCreation(E_OUTOFMEMORY);
    EXPECT_EQ(batch.OnDeviceCreated(device), E_OUTOFMEMORY);
    EXPECT_EQ(batch.OnDeviceCreated(device), S_OK);
    EXPECT_TRUE(batch.GetSprite());
    // Reset creates resources of its own, and its failure code must reach the caller in the same
    // way.
    device.FailNextCreation(D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(batch.OnDeviceReset(device, {640, 480, 0}), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(batch.OnDeviceReset(device, {640, 480, 0}), S_OK);
    // Pixel (0, 0) is clip space's top-left corner and (640, 480) its bottom-right.
    device.BeginScene();
    ASSERT_EQ(batch.Begin(), S_OK);
    // Sixteen floats are exactly one 4 x 4 matrix, uploaded by Begin.
    const auto& constants = device.StreamConstants();
    ASSERT_EQ(constants.size(), 16u);
    D3DXMATRIX m;
    std::memcpy(m.m, constants.data(), sizeof m.m);
    // Registers hold the matrix as the shader reads it; either layout maps the corners.
    auto map = [&](float x, float y) {
        D3DXVECTOR3 in{x, y, 0}, out;
        D3DXMATRIX t;
        D3DXMatrixTranspose(&t, &m);
        // D3DX transforms row vectors, which need the translation in the fourth row. A zero at
        // m[3][0] means it stands in the fourth column, and the transposed copy is used. The x
        // translation here is -1, so the test is unambiguous.
        D3DXVec3TransformCoord(&out, &in, m.m[3][0] != 0.0f ? &m : &t);
        return out;
    };
    EXPECT_FLOAT_EQ(map(0, 0).x, -1.0f);
    EXPECT_FLOAT_EQ(map(0, 0).y, 1.0f);
    // For x the mapping is 2 x / 640 - 1, and for y it is 1 - 2 y / 480, as clip space points up.
    EXPECT_FLOAT_EQ(map(640, 480).x, 1.0f);
    EXPECT_FLOAT_EQ(map(640, 480).y, -1.0f);
    batch.End();
    batch.OnDeviceLost();
    batch.OnDeviceDestroyed();
    EXPECT_FALSE(batch.HasDevice());
}

}  // namespace
