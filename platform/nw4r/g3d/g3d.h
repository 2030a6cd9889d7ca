// The 3D library stand-in: resource files (glTF 2.0 binaries, see FORMAT.md), the scene root with
// its lights, cameras and fog, scene objects, models, skeletal animation objects and drawing on the
// graphics processor stand-in. Frames are the 3D library's: y up. Objects live in one block taken
// from the caller's allocator and are given back by G3dObj::Destroy.
#pragma once
#include <string>

#include "platform/gx/gx.h"
#include "platform/mem/mem.h"
#include "platform/mtx/mtx.h"
#include "platform/types.h"

namespace nw4r {
namespace g3d {

void G3dInit(bool lockedCache);
void G3dReset();  // once a frame before the scene is updated

namespace G3DState {
void Invalidate(u32 flags);  // the next draw sends every state again
// Non-null: models draw unlit, untextured and opaque in this one colour (silhouette passes);
// null: with their materials again.
void SetFlatColor(const GXColor* color);
void SetRenderModeObj(const GXRenderModeObj& rm);
const GXRenderModeObj& GetRenderModeObj();
}  // namespace G3DState

// ---- resources ------------------------------------------------------------------------------------
struct ResFileData;
struct ResMdlData;
struct ResNodeData;
struct ResMatData;
struct ResAnmChrData;
struct ResAnmVisData;
struct ResAnmClrData;
struct ResAnmTexPatData;
struct ResAnmTexSrtData;
struct ResTexData;
struct ResAnmScnData;

enum AnmPolicy { ANM_POLICY_ONETIME = 0, ANM_POLICY_LOOP = 1 };

// Play policies: the frame an animation object shows after an update, given its range.
typedef f32 (*PlayPolicyFunc)(f32 start, f32 end, f32 frame);
f32 PlayPolicy_Onetime(f32 start, f32 end, f32 frame);  // held at the ends
f32 PlayPolicy_Loop(f32 start, f32 end, f32 frame);     // wrapped into [start, end)
PlayPolicyFunc GetAnmPlayPolicy(AnmPolicy p);

// Material colours a colour animation can drive (the model's own copies of them).
enum MatClrTarget {
    MATCLR_MAT = 0,  // material colour
    MATCLR_C0, MATCLR_C1, MATCLR_C2,  // colour registers 0-2
    MATCLR_K0, MATCLR_K1, MATCLR_K2, MATCLR_K3,  // konst colours 0-3
    MATCLR_TARGET_NUM
};

// One node's animated (or rest) transform: scale, rotation and translation (rt = T * R).
struct ChrAnmResult {
    Vec s;
    Quaternion q;
    Vec t;
    void SetScale(const Vec& scale) { s = scale; }
    void GetRotTransMtx(Mtx rt) const;
};

class ResNode {
public:
    ResNodeData* p;
    ResNode(ResNodeData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    u32 GetID() const;
    int GetParentID() const;  // -1 for a root node
    void SetRotate(const Vec& degrees);  // rest rotation, x then y then z
    void GetRotate(Quaternion* q) const;
    void GetTranslate(Vec* t) const;
    void SetTranslate(const Vec& t);  // rest translation
    void GetScale(Vec* s) const;
    void SetScale(const Vec& s);  // rest scale (the node's children are scaled with it)
    void SetVisibility(bool visible);
    bool IsVisible() const;
};

class ResMat {
public:
    ResMatData* p;
    ResMat(ResMatData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    u32 GetID() const;
    bool IsXlu() const;  // drawn in the translucent pass
};

class ResMdl {
public:
    ResMdlData* p;
    ResMdl(ResMdlData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    const char* GetFileName() const;
    ResNode GetResNode(const char* name) const;  // invalid when missing
    ResNode GetResNode(int id) const;
    u32 GetResNodeNumEntries() const;
    ResMat GetResMat(const char* name) const;
    ResMat GetResMat(int id) const;
    u32 GetResMatNumEntries() const;
    u32 GetNumTriangles() const;
    bool operator==(const ResMdl& o) const { return p == o.p; }
};

class ResAnmChr {
public:
    ResAnmChrData* p;
    ResAnmChr(ResAnmChrData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    int GetNodeAnmIndex(const char* nodeName) const;  // -1 when the node is not animated
    // The node's transform at any frame (clamped to 0..length, keys interpolated).
    void GetAnmResult(ChrAnmResult* result, int nodeAnmIndex, f32 frame) const;
};

// Visibility animation: per node, shown or hidden from a frame on.
class ResAnmVis {
public:
    ResAnmVisData* p;
    ResAnmVis(ResAnmVisData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    int GetNodeAnmIndex(const char* nodeName) const;  // -1 when the node is not animated
    bool GetAnmResult(int nodeAnmIndex, f32 frame) const;  // visible?
};

// Material colour animation: per material, any of the MatClrTarget colours (keys interpolated).
class ResAnmClr {
public:
    ResAnmClrData* p;
    ResAnmClr(ResAnmClrData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    int GetMatAnmIndex(const char* matName) const;  // -1 when the material is not animated
    // The animated colours at a frame: bit t of the result set when target t is animated.
    u32 GetAnmResult(GXColor out[MATCLR_TARGET_NUM], int matAnmIndex, f32 frame) const;
};

// Texture-pattern animation: per material, which of the file's textures it shows from a frame on.
class ResAnmTexPat {
public:
    ResAnmTexPatData* p;
    ResAnmTexPat(ResAnmTexPatData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    int GetMatAnmIndex(const char* matName) const;
    int GetAnmResult(int matAnmIndex, f32 frame) const;  // the file's texture index
};

// Texture-SRT animation: per material, the scale, rotation and translation of its texture
// coordinates (keys interpolated).
struct TexSrt {
    f32 sx, sy;  // scale
    f32 r;       // rotation, degrees
    f32 tx, ty;  // translation
};
class ResAnmTexSrt {
public:
    ResAnmTexSrtData* p;
    ResAnmTexSrt(ResAnmTexSrtData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    int GetMatAnmIndex(const char* matName) const;
    bool GetAnmResult(TexSrt* out, int matAnmIndex, f32 frame) const;
};

// Results of a scene animation at a frame (library frame: the 3D library's, y up).
struct CameraAnmResult {
    enum { FLAG_AIM = 0x1 };  // aimed at a point (else turned by rot)
    u32 flags;
    Vec pos;
    Vec aim;     // aim mode: the point looked at
    f32 twist;   // aim mode: roll about the view axis, degrees
    Vec rot;     // rotate mode: turns about x, y, z in degrees (x applied first, then y, then z)
    f32 fovy;    // degrees
    f32 nearZ, farZ;
};
struct LightAnmResult {
    enum { FLAG_ENABLE = 0x1 };
    u32 flags;
    GXColor color;
    Vec pos, dir;
};
struct AmbLightAnmResult {
    GXColor color;
};
struct FogAnmResult {
    u32 type;  // GXFogType
    f32 start, end;
    GXColor color;
};

// Scene animation resource: cameras, lights, ambient lights and fog, each with the number of the
// scene root's object it drives (its reference number).
class ResAnmScn {
public:
    ResAnmScnData* p;
    ResAnmScn(ResAnmScnData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    f32 GetNumFrame() const;
    AnmPolicy GetAnmPolicy() const;
    u32 GetResCameraNumEntries() const;
    u32 GetResLightNumEntries() const;
    u32 GetResAmbLightNumEntries() const;
    u32 GetResFogNumEntries() const;
    // By reference number; false when the animation has none with that number.
    bool GetCameraResult(CameraAnmResult* r, u32 refNumber, f32 frame) const;
    bool GetLightResult(LightAnmResult* r, u32 refNumber, f32 frame) const;
    bool GetAmbLightResult(AmbLightAnmResult* r, u32 refNumber, f32 frame) const;
    bool GetFogResult(FogAnmResult* r, u32 refNumber, f32 frame) const;
};

// A texture of a file.
class ResTex {
public:
    ResTexData* p;
    ResTex(ResTexData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    const char* GetName() const;
    // What GXInitTexObj needs: the texels (RGBA8, one level), the size, the format and mipmapping.
    bool GetTexObjParam(void** image, u16* w, u16* h, GXTexFmt* fmt, GXBool* mipmap) const;
};

// A resource file read from a .glb image; the image may be freed afterwards.
class ResFile {
public:
    ResFileData* p;
    ResFile(ResFileData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    // Reads the image; a fault stops the program with a message naming the file.
    static ResFile Open(const void* glb, u32 size, const char* fileName);
    // The same without stopping: null and a message in *err on a fault.
    static ResFileData* Parse(const void* glb, u32 size, const char* fileName, std::string* err);
    void Release();
    // Files read and not released yet (host memory they hold; a view for tests).
    static u32 GetLiveNum();
    const char* GetName() const;
    ResMdl GetResMdl(const char* name) const;
    ResMdl GetResMdl(int idx) const;
    u32 GetResMdlNumEntries() const;
    ResAnmChr GetResAnmChr(const char* name) const;
    ResAnmChr GetResAnmChr(int idx) const;
    u32 GetResAnmChrNumEntries() const;
    ResAnmVis GetResAnmVis(const char* name) const;
    ResAnmVis GetResAnmVis(int idx) const;
    u32 GetResAnmVisNumEntries() const;
    ResAnmClr GetResAnmClr(const char* name) const;
    ResAnmClr GetResAnmClr(int idx) const;
    u32 GetResAnmClrNumEntries() const;
    ResAnmTexPat GetResAnmTexPat(const char* name) const;
    ResAnmTexPat GetResAnmTexPat(int idx) const;
    u32 GetResAnmTexPatNumEntries() const;
    ResAnmTexSrt GetResAnmTexSrt(const char* name) const;
    ResAnmTexSrt GetResAnmTexSrt(int idx) const;
    u32 GetResAnmTexSrtNumEntries() const;
    ResAnmScn GetResAnmScn(const char* name) const;
    ResAnmScn GetResAnmScn(int idx) const;
    u32 GetResAnmScnNumEntries() const;
    u32 GetResTexNumEntries() const;
    const char* GetResTexName(int idx) const;  // "" outside the file's textures
    ResTex GetResTex(const char* name) const;   // invalid when the file has none of that name
    // Lookups the caller cannot do without: a missing name stops the program naming file and name.
    ResMdl MustGetResMdl(const char* name) const;
    ResAnmChr MustGetResAnmChr(const char* name) const;
};

// ---- objects ---------------------------------------------------------------------------------------
struct TypeObj {
    const char* name;
    bool operator==(const TypeObj& o) const { return name == o.name; }
};

class G3dObj {
public:
    enum Task { G3DPROC_UPDATEFRAME = 1, G3DPROC_CALC_WORLD, G3DPROC_CALC_VIEW, G3DPROC_GATHER, G3DPROC_DRAW_OPA,
                G3DPROC_DRAW_XLU, G3DPROC_CALC_MAT };
    explicit G3dObj(MEMAllocator* a) : heap_(a) {}
    virtual bool IsDerivedFrom(TypeObj t) const { return t == GetTypeObjStatic(); }
    virtual void G3dProc(u32 task, u32 param, void* info) { (void)task, (void)param, (void)info; }
    virtual ~G3dObj() {}
    virtual TypeObj GetTypeObj() const { return GetTypeObjStatic(); }
    virtual const char* GetTypeName() const { return GetTypeObj().name; }
    static TypeObj GetTypeObjStatic();
    // Runs the destructor and gives the block back to the allocator it came from.
    void Destroy();
    MEMAllocator* GetHeap() const { return heap_; }

private:
    MEMAllocator* heap_;
};

class ScnObj;
class ScnMdl;
class ScnMdlSimple;
class ScnMdlExpand;
class ScnGroup;
class ScnRoot;
class AnmObj;
class ResMdl;
struct MatState;

// Scene object callbacks: which calls and timings reach the callback.
class IScnObjCallback {
public:
    enum Timing { CALLBACK_TIMING_A = 1, CALLBACK_TIMING_B = 2, CALLBACK_TIMING_C = 4 };
    virtual ~IScnObjCallback() {}
    virtual void ExecCallback_CALC_WORLD(Timing, ScnObj*, u32, void*) {}
    virtual void ExecCallback_CALC_MAT(Timing, ScnObj*, u32, void*) {}
    virtual void ExecCallback_CALC_VIEW(Timing, ScnObj*, u32, void*) {}
    virtual void ExecCallback_DRAW_OPA(Timing, ScnObj*, u32, void*) {}
    virtual void ExecCallback_DRAW_XLU(Timing, ScnObj*, u32, void*) {}
};

class ScnObj : public G3dObj {
public:
    enum MtxType { MTX_LOCAL = 0, MTX_WORLD, MTX_VIEW };
    enum ExecOp { EXECOP_CALC_WORLD = 1, EXECOP_CALC_MAT = 2, EXECOP_CALC_VIEW = 4, EXECOP_DRAW_OPA = 8,
                  EXECOP_DRAW_XLU = 16 };
    enum ScnObjOption { OPTID_DISABLE_GATHER_SCNOBJ = 1, OPTID_DISABLE_DRAW_OPA = 2, OPTID_DISABLE_DRAW_XLU = 3 };
    explicit ScnObj(MEMAllocator* a);
    ~ScnObj() override;
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || G3dObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    virtual void ForEach(void (*fn)(ScnObj*, void*), void* info, bool postOrder);
    virtual bool SetScnObjOption(u32 option, u32 value);
    virtual bool GetScnObjOption(u32 option, u32* value) const;
    virtual f32 GetValueForSortOpa() const { return 0.0f; }
    virtual f32 GetValueForSortXlu() const { return -viewMtx_[2][3]; }
    virtual void CalcWorldMtx(const Mtx parentWorld, u32* param);

    void SetMtx(MtxType type, const Mtx m);
    void GetMtx(MtxType type, Mtx m) const;
    const f32 (*GetMtxPtr(MtxType type) const)[4];
    void SetScale(f32 x, f32 y, f32 z) { scale_ = Vec{x, y, z}; }
    void SetScale(const Vec& s) { scale_ = s; }
    void GetScale(Vec* s) const { *s = scale_; }
    void SetScnObjCallback(IScnObjCallback* cb) { callback_ = cb; }
    IScnObjCallback* GetScnObjCallback() const { return callback_; }
    void EnableScnObjCallbackTiming(IScnObjCallback::Timing t) { cbTiming_ |= (u32)t; }
    void DisableScnObjCallbackTiming(IScnObjCallback::Timing t) { cbTiming_ &= ~(u32)t; }
    void EnableScnObjCallbackExecOp(ExecOp op) { cbExecOp_ |= (u32)op; }
    void SetPriorityDrawOpa(u8 p) { prioOpa_ = p; }
    void SetPriorityDrawXlu(u8 p) { prioXlu_ = p; }
    u8 GetPriorityDrawOpa() const { return prioOpa_; }
    u8 GetPriorityDrawXlu() const { return prioXlu_; }
    ScnObj* GetParent() const { return parent_; }
    void SetParent(ScnObj* p) { parent_ = p; }
    void CalcViewMtx(const Mtx camera);
    // The CALC_WORLD call at timing C, when the callback takes it.
    void callCalcWorldCallback();

protected:
    void callDrawOpaCallback();
    bool optionSet(u32 opt) const { return (options_ >> opt) & 1u; }
    Mtx localMtx_;
    Mtx worldMtx_;
    Mtx viewMtx_;
    Vec scale_;
    IScnObjCallback* callback_ = nullptr;
    u32 cbTiming_ = 0;
    u32 cbExecOp_ = 0;
    u32 options_ = 0;
    u8 prioOpa_ = 128, prioXlu_ = 128;
    ScnObj* parent_ = nullptr;

private:
    friend class ScnRoot;
    friend class ScnMdlExpand;
    friend class ScnGroup;
    // The scene, the model and the group that list the object as a child (one object may be in
    // two, as a face is); kept apart from the parent, which callers may point elsewhere.
    ScnRoot* inRoot_ = nullptr;
    ScnMdlExpand* inExpand_ = nullptr;
    ScnGroup* inGroup_ = nullptr;
};

class ScnLeaf : public ScnObj {
public:
    explicit ScnLeaf(MEMAllocator* a) : ScnObj(a) {}
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
};

// A user-drawn object: the draw function runs in the opaque or translucent pass by priority.
class ScnProc : public ScnLeaf {
public:
    typedef void (*DrawProc)(ScnProc* proc, bool opa);
    static ScnProc* Construct(MEMAllocator* a, u32* size, DrawProc proc, bool opa, bool xlu, u32 userDataSize);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnLeaf::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void G3dProc(u32 task, u32 param, void* info) override;
    void SetUserData(void* d) { user_ = d; }
    void* GetUserData() const { return user_; }
    void SetDrawProc(DrawProc p, bool opa, bool xlu) { proc_ = p, opa_ = opa, xlu_ = xlu; }

protected:
    explicit ScnProc(MEMAllocator* a) : ScnLeaf(a) {}
    DrawProc proc_ = nullptr;
    bool opa_ = false, xlu_ = false;
    void* user_ = nullptr;
};

// Animation objects: a frame, an update rate and a policy. A model holds one of each type.
enum AnmObjType { ANMOBJTYPE_CHR = 0, ANMOBJTYPE_VIS, ANMOBJTYPE_MATCLR, ANMOBJTYPE_TEXPAT, ANMOBJTYPE_TEXSRT,
                  ANMOBJTYPE_NOT_SPECIFIED = 7 };

class AnmObj : public G3dObj {
public:
    explicit AnmObj(MEMAllocator* a) : G3dObj(a) {}
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || G3dObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    virtual void SetFrame(f32 f) = 0;
    virtual f32 GetFrame() const = 0;
    virtual void UpdateFrame() = 0;
    virtual void SetUpdateRate(f32 r) = 0;
    virtual f32 GetUpdateRate() const = 0;
    virtual bool Bind(ResMdl mdl) = 0;
    // Node transform of a bound model node; false when this object does not animate it.
    virtual bool GetResult(ChrAnmResult* r, u32 nodeId) { (void)r, (void)nodeId; return false; }
    virtual void SetPlayPolicy(PlayPolicyFunc f) { (void)f; }
    virtual PlayPolicyFunc GetPlayPolicy() const { return PlayPolicy_Onetime; }
    // The slot a model holds this object in.
    virtual AnmObjType GetAnmObjType() const { return ANMOBJTYPE_CHR; }
};

// Frame keeping shared by the visibility, colour and texture-pattern objects: UpdateFrame moves
// the frame by the rate through the play policy (the resource's policy until one is set).
class AnmObjResFrame : public AnmObj {
public:
    explicit AnmObjResFrame(MEMAllocator* a, f32 numFrame, AnmPolicy p)
        : AnmObj(a), num_(numFrame), policy_(GetAnmPlayPolicy(p)) {}
    void SetFrame(f32 f) override { frame_ = f; }
    f32 GetFrame() const override { return frame_; }
    void UpdateFrame() override { frame_ = policy_(0.0f, num_, frame_ + rate_); }
    void SetUpdateRate(f32 r) override { rate_ = r; }
    f32 GetUpdateRate() const override { return rate_; }
    void SetPlayPolicy(PlayPolicyFunc f) override { policy_ = f ? f : PlayPolicy_Onetime; }
    PlayPolicyFunc GetPlayPolicy() const override { return policy_; }
    f32 GetNumFrame() const { return num_; }

protected:
    f32 num_, frame_ = 0.0f, rate_ = 1.0f;
    PlayPolicyFunc policy_;
};

// Bound to a model: node or material ids mapped to the resource's tracks (-1 not animated).
class AnmObjVisRes : public AnmObjResFrame {
public:
    static AnmObjVisRes* Construct(MEMAllocator* a, u32* size, ResAnmVis anm, ResMdl mdl);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    AnmObjType GetAnmObjType() const override { return ANMOBJTYPE_VIS; }
    bool Bind(ResMdl mdl) override;
    bool GetVisResult(u32 nodeId, bool* visible) const;  // false: the node is not animated
    ResAnmVis GetResAnm() const { return anm_; }

private:
    AnmObjVisRes(MEMAllocator* a, ResAnmVis anm, s16* map);
    ResAnmVis anm_;
    s16* map_;  // 256 model nodes
};

class AnmObjMatClrRes : public AnmObjResFrame {
public:
    static AnmObjMatClrRes* Construct(MEMAllocator* a, u32* size, ResAnmClr anm, ResMdl mdl);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    AnmObjType GetAnmObjType() const override { return ANMOBJTYPE_MATCLR; }
    bool Bind(ResMdl mdl) override;
    // Writes the animated colours of a material into its settings; false when not animated.
    bool ApplyMat(u32 matId, MatState* st) const;
    ResAnmClr GetResAnm() const { return anm_; }

private:
    AnmObjMatClrRes(MEMAllocator* a, ResAnmClr anm, s16* map);
    ResAnmClr anm_;
    s16* map_;  // 256 model materials
};

class AnmObjTexPatRes : public AnmObjResFrame {
public:
    static AnmObjTexPatRes* Construct(MEMAllocator* a, u32* size, ResAnmTexPat anm, ResMdl mdl);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    AnmObjType GetAnmObjType() const override { return ANMOBJTYPE_TEXPAT; }
    // Refused (false) when the model is of another file: texture numbers are the file's.
    bool Bind(ResMdl mdl) override;
    int GetTexResult(u32 matId) const;  // the file's texture index, -1 when not animated
    ResAnmTexPat GetResAnm() const { return anm_; }

private:
    AnmObjTexPatRes(MEMAllocator* a, ResAnmTexPat anm, s16* map);
    ResAnmTexPat anm_;
    s16* map_;  // 256 model materials
};

class AnmObjTexSrtRes : public AnmObjResFrame {
public:
    static AnmObjTexSrtRes* Construct(MEMAllocator* a, u32* size, ResAnmTexSrt anm, ResMdl mdl);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    AnmObjType GetAnmObjType() const override { return ANMOBJTYPE_TEXSRT; }
    bool Bind(ResMdl mdl) override;
    bool GetSrtResult(u32 matId, TexSrt* out) const;  // false: the material is not animated
    ResAnmTexSrt GetResAnm() const { return anm_; }

private:
    AnmObjTexSrtRes(MEMAllocator* a, ResAnmTexSrt anm, s16* map);
    ResAnmTexSrt anm_;
    s16* map_;  // 256 model materials
};

class AnmObjChrRes final : public AnmObj {
public:
    // Partial binding: one node, or a node and every node below it.
    enum BindOption { BIND_ONE = 0, BIND_PARTIAL = 1 };
    static AnmObjChrRes* Construct(MEMAllocator* a, u32* size, ResAnmChr anm, ResMdl mdl, bool unused);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void SetFrame(f32 f) override;
    f32 GetFrame() const override { return frame_; }
    void UpdateFrame() override;
    void SetUpdateRate(f32 r) override;
    f32 GetUpdateRate() const override { return rate_; }
    bool Bind(ResMdl mdl) override;
    // Binds (or releases) the node, with BIND_PARTIAL also the nodes below it; a model other than
    // the bound one is bound afresh first with nothing animated.
    bool Bind(ResMdl mdl, u32 nodeId, BindOption opt);
    void Release(ResMdl mdl, u32 nodeId, BindOption opt);
    bool IsBound(ResMdl mdl) const { return bound_ != nullptr && bound_ == mdl.p; }
    bool GetResult(ChrAnmResult* r, u32 nodeId) override;
    // The animated node index a model node reads (-1: not animated).
    int NodeAnmIndex(u32 nodeId) const { return nodeId < mapSize_ ? map_[nodeId] : -1; }
    void SetPlayPolicy(PlayPolicyFunc f) override { policy_ = f ? f : PlayPolicy_Onetime; }
    PlayPolicyFunc GetPlayPolicy() const override { return policy_; }
    ResAnmChr GetResAnm() const { return anm_; }

private:
    friend class AnmObjChrBlend;  // sets its children's rates without counting them as set alone
    AnmObjChrRes(MEMAllocator* a, ResAnmChr anm, s16* map, u32 mapSize);
    void bindNodes(ResMdl mdl, u32 nodeId, BindOption opt, bool on);
    // Counts (from 1) the rates set on a child by itself, not through its set: a set that gave all
    // its children its rate at the current count knows they still have it.
    static u32 aloneRates_;
    // Whether a child ever was in two sets (or twice in one), where another could change its rate.
    static bool inTwoSets_;
    ResMdlData* bound_ = nullptr;
    ResAnmChr anm_;
    PlayPolicyFunc policy_;
    f32 frame_ = 0.0f, rate_ = 1.0f;
    s16* map_;  // model node -> animated node index, -1 not animated
    u16 mapSize_;
    u8 sets_ = 0;   // the sets it is attached to, up to 255
    f32 numFrame_;  // the resource's, kept here: every child of a set moves each frame
};

class AnmObjChrBlend : public AnmObj {
public:
    static AnmObjChrBlend* Construct(MEMAllocator* a, u32* size, ResMdl mdl, int numChild);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void SetFrame(f32 f) override;  // every child
    f32 GetFrame() const override;  // the first child's
    void UpdateFrame() override;
    void SetUpdateRate(f32 r) override;
    f32 GetUpdateRate() const override { return rate_; }
    bool Bind(ResMdl mdl) override;
    bool GetResult(ChrAnmResult* r, u32 nodeId) override;
    // Out-of-range indices stop the program.
    bool Attach(int idx, AnmObjChrRes* child);
    AnmObjChrRes* Detach(int idx);
    AnmObjChrRes* GetChild(int idx) const;
    void SetWeight(int idx, f32 w);  // 0 until set
    f32 GetWeight(int idx) const;
    int GetNumChild() const { return num_; }
    // The children that count, in the order of the sums, with their weights; false when they are
    // more than `max`.
    bool GetCounting(int max, int* n, AnmObjChrRes** kids, f32* weights) const;

private:
    AnmObjChrBlend(MEMAllocator* a, int n, AnmObjChrRes** kids, f32* weights);
    void check(int idx) const;
    // A child counts while it is attached with a weight above 0; a set holds ~150 children and
    // plays 1 to 3, so the counting ones are kept in index order (the order of the sums) as long
    // as they fit, and the whole set is walked only past that.
    static constexpr int kListed = 8;
    bool counts(int idx) const { return kids_[idx] != nullptr && !(weights_[idx] <= 0.0f); }
    void recount(int idx, bool counted);
    int num_;
    // Every attached child has rate_ (bit for bit) while no child was given a rate alone since
    // this count (0: not known): a set of ~150 children asked for the same rate every frame leaves
    // them be.
    u32 ratesAt_ = 0;
    AnmObjChrRes** kids_;
    f32* weights_;
    f32 rate_ = 1.0f;
    s16 listed_[kListed] = {};
    s16 counting_ = 0;
};

// The node-transform callback of a model: called for every node after its animation result.
struct FuncObjCalcWorld {
    u32 nodeId;
};
class ICalcWorldCallback {
public:
    virtual ~ICalcWorldCallback() {}
    virtual void ExecCallbackA(ChrAnmResult* result, ResMdl mdl, FuncObjCalcWorld* fobj) = 0;
};

// Pixel, colour and blend settings of one material; a model has its own copy of each.
struct MatState {
    bool dstAlphaOn;
    u8 dstAlpha;
    u8 blendMode;  // GXBlendMode
    u8 blendSrc, blendDst;
    bool zCompare;
    u8 zFunc;
    bool zUpdate;
    GXColor konst[4];
    GXColor reg[3];  // colour registers 0-2
    GXColor matColor;
    s16 tex;  // the file's texture sampled, -1 none (a texture-pattern animation changes it)
    bool srtOn;  // a texture-SRT animation moves the texture coordinates
    TexSrt srt;
    const ResTexData* texBound;  // a texture bound in place of the file's texture of its name
};

class ResMatPix {
public:
    MatState* p;
    void GXSetDstAlpha(bool enable, u8 alpha) { p->dstAlphaOn = enable, p->dstAlpha = alpha; }
    void GXSetBlendMode(GXBlendMode m, GXBlendFactor s, GXBlendFactor d, GXLogicOp) {
        p->blendMode = (u8)m, p->blendSrc = (u8)s, p->blendDst = (u8)d;
    }
    void GXSetZMode(bool compare, GXCompare f, bool update) { p->zCompare = compare, p->zFunc = (u8)f, p->zUpdate = update; }
};
class ResMatTevColor {
public:
    MatState* p;
    void GXSetTevKColor(GXTevKColorID id, GXColor c) { p->konst[id & 3] = c; }
    void GXSetTevColor(GXTevRegID id, GXColor c) {
        if (id >= GX_TEVREG0 && id <= GX_TEVREG2) p->reg[id - GX_TEVREG0] = c;
    }
};

class ScnMdlSimple : public ScnLeaf {
public:
    static ScnMdlSimple* Construct(MEMAllocator* a, u32* size, ResMdl mdl, int nView);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnLeaf::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void G3dProc(u32 task, u32 param, void* info) override;
    f32 GetValueForSortOpa() const override { return 0.0f; }
    void CalcWorldMtx(const Mtx parentWorld, u32* param) override;
    virtual bool SetAnmObj(AnmObj* obj, AnmObjType type);
    virtual bool RemoveAnmObj(AnmObj* obj);
    virtual AnmObj* RemoveAnmObj(AnmObjType type);
    virtual AnmObj* GetAnmObj(AnmObjType type);
    virtual const AnmObj* GetAnmObj(AnmObjType type) const;

    ResMdl GetResMdl() const { return mdl_; }
    // World matrix of a node, valid after the scene's CalcWorld.
    bool GetScnMtxPos(Mtx out, u32 nodeId) const;
    void SetCalcWorldCallback(ICalcWorldCallback* cb) { cwcb_ = cb; }
    ~ScnMdlSimple() override;
    u32 GetNumMat() const;
    // Drawing of the model's opaque or translucent materials with the current camera.
    void Draw(bool opa);
    // Shown in this model: the visibility animation's result, else the resource node's.
    bool IsNodeVisible(u32 nodeId) const;
    // Binds a texture (of any file) in place of the file's texture named `name` in every material
    // that samples it; false when none does. ReleaseTex gives those materials their own back.
    bool ForceBindTex(const char* name, ResTex tex);
    void ReleaseTex(const char* name);
    // The name of the texture a material samples (a bound one's), "" for none.
    const char* GetMatTexName(u32 matId) const;
    // The model's own settings of a material (after CalcMaterial's colour and pattern animations).
    const MatState* GetMatState(u32 matId) const { return matId < GetNumMat() ? &mats_[matId] : nullptr; }

protected:
    ScnMdlSimple(MEMAllocator* a, ResMdl mdl, Mtx* nodeWorld, MatState* mats);
    template <class T>
    static T* constructAs(MEMAllocator* a, u32* size, ResMdl mdl, u32 extraBytes, int nView);
    ResMdl mdl_;
    Mtx* nodeWorld_;
    MatState* mats_;
    void calcMaterial();
    void calcNodeWorld();
    // While nothing is drawn the nodes are placed when first asked for, from the inputs as they
    // stood at calcNodeWorld (held in system memory, outside the game's heap).
    struct LazyWorld;
    LazyWorld* lazy_ = nullptr;
    bool snapLazy();
    void placeNode(u32 id) const;
    void placeAll() const;
    AnmObj* anmChr_ = nullptr;
    AnmObjVisRes* anmVis_ = nullptr;
    AnmObjMatClrRes* anmClr_ = nullptr;
    AnmObjTexPatRes* anmTexPat_ = nullptr;
    AnmObjTexSrtRes* anmTexSrt_ = nullptr;
    ICalcWorldCallback* cwcb_ = nullptr;
};

class ScnMdl : public ScnMdlSimple {
public:
    enum BufferOption { BUFFER_RESMATPIX = 0x80, BUFFER_RESMATTEVCOLOR = 0x100 };
    static ScnMdl* Construct(MEMAllocator* a, u32* size, ResMdl mdl, u32 bufferOption, int nView);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnMdlSimple::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    ~ScnMdl() override {}

    // The model's own copies of a material's settings.
    class CopiedMatAccess {
    public:
        CopiedMatAccess(ScnMdl* mdl, u32 matId);
        ResMatPix GetResMatPix(bool markDirty = true) { (void)markDirty; return ResMatPix{st_}; }
        ResMatTevColor GetResMatTevColor(bool markDirty = true) { (void)markDirty; return ResMatTevColor{st_}; }
        bool IsValid() const { return st_ != nullptr; }

    private:
        MatState* st_;
    };

protected:
    ScnMdl(MEMAllocator* a, ResMdl mdl, Mtx* nodeWorld, MatState* mats) : ScnMdlSimple(a, mdl, nodeWorld, mats) {}
    template <class T>
    friend T* constructModel(MEMAllocator* a, u32* size, ResMdl mdl, int nView);
    friend class ScnMdlSimple;
};

// Builds a model of class T (ScnMdl or a class derived from it with a constructor
// T(MEMAllocator*, ResMdl, Mtx*, MatState*)) in one block: null for an invalid model or a failed
// allocation; with a null allocator only the size is written.
void* scnMdlAlloc(MEMAllocator* a, u32* size, ResMdl mdl, u32 objSize, int nView, Mtx** nodeWorld, MatState** mats);
template <class T>
T* constructModel(MEMAllocator* a, u32* size, ResMdl mdl, int nView) {
    Mtx* nw = nullptr;
    MatState* ms = nullptr;
    void* blk = scnMdlAlloc(a, size, mdl, sizeof(T), nView, &nw, &ms);
    if (!blk) return nullptr;
    return new (blk) T(a, mdl, nw, ms);
}

// A model with child objects hung under its nodes.
class ScnMdlExpand : public ScnObj {
public:
    static ScnMdlExpand* Construct(MEMAllocator* a, u32* size, ScnMdlSimple* mdl, u32 maxChildren);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void G3dProc(u32 task, u32 param, void* info) override;
    void ForEach(void (*fn)(ScnObj*, void*), void* info, bool postOrder) override;
    // A node missing from the model stops the program naming the file and the node.
    bool PushBack(const char* nodeName, ScnObj* obj);
    ScnObj* Remove(u32 idx);
    bool RemoveChild(ScnObj* obj);
    ~ScnMdlExpand() override;
    u32 Size() const { return num_; }
    ScnObj* GetChild(u32 idx) const { return idx < num_ ? kids_[idx] : nullptr; }
    u32 GetChildNode(u32 idx) const { return idx < num_ ? nodes_[idx] : 0; }
    ScnMdlSimple* GetScnMdl() const { return mdl_; }

private:
    ScnMdlExpand(MEMAllocator* a, ScnMdlSimple* m, u32 max, ScnObj** kids, u32* nodes);
    ScnMdlSimple* mdl_;
    u32 max_, num_ = 0;
    ScnObj** kids_;
    u32* nodes_;
};

// A group of scene objects placed together by the group's own matrix: a cut-scene's models go
// into one group, the group into the scene. Room for a fixed number of children; an object that
// already has a parent (the scene, a model, another group) is refused, as a full group refuses.
class ScnGroup : public ScnObj {
public:
    static ScnGroup* Construct(MEMAllocator* a, u32* size, u32 maxChildren);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void G3dProc(u32 task, u32 param, void* info) override;
    void ForEach(void (*fn)(ScnObj*, void*), void* info, bool postOrder) override;
    bool Insert(u32 idx, ScnObj* obj);
    bool PushBack(ScnObj* obj) { return Insert(num_, obj); }
    ScnObj* Remove(u32 idx);
    bool Remove(ScnObj* obj);
    // The last child taken out (null when empty); PushBack puts it back at the end.
    ScnObj* PopBack() { return num_ ? Remove(num_ - 1) : nullptr; }
    ~ScnGroup() override;
    u32 Size() const { return num_; }
    u32 Capacity() const { return max_; }
    ScnObj* operator[](u32 i) const { return i < num_ ? kids_[i] : nullptr; }

private:
    ScnGroup(MEMAllocator* a, u32 max, ScnObj** kids) : ScnObj(a), max_(max), kids_(kids) {}
    u32 max_, num_ = 0;
    ScnObj** kids_;
};

// ---- lights, cameras, fog -----------------------------------------------------------------------
// Light flags: 0x1 enabled; 0x4 colour lit (set by Enable); 0x10 colour channel off, 0x20 alpha off.
class LightObj {
public:
    void Clear();
    void InitLightColor(GXColor c) { color = c; }
    void InitLightPos(f32 x, f32 y, f32 z) { pos = Vec{x, y, z}; }
    void InitLightDir(f32 x, f32 y, f32 z) { dir = Vec{x, y, z}; }
    void InitLightAttnA(f32 a0, f32 a1, f32 a2) { aa[0] = a0, aa[1] = a1, aa[2] = a2; }
    void InitLightAttnK(f32 k0, f32 k1, f32 k2) { ka[0] = k0, ka[1] = k1, ka[2] = k2; }
    void Enable() { flag |= 0x5; }
    void Disable() { flag &= ~0x1u; }
    bool IsEnable() const { return (flag & 0x1) != 0; }
    bool IsColorEnable() const { return IsEnable() && !(flag & 0x10); }
    u32 flag;
    GXColor color;
    Vec pos, dir;
    f32 aa[3], ka[3];
};
struct AmbLightObj {
    u8 r, g, b, a;
};
class LightSet {
public:
    bool SelectLightObj(u32 slot, int lightObjIdx);  // -1 empties the slot
    bool SelectAmbLightObj(int idx);
    int GetLightObjIdx(u32 slot) const { return slot < 8 ? idx[slot] : -1; }
    int GetAmbLightObjIdx() const { return amb; }
    s8 idx[8];
    s8 amb;
};
class LightSetting {
public:
    u32 GetNumLightObj() const { return numObj; }
    u32 GetNumLightSet() const { return numSet; }
    LightObj* GetLightObjArray() { return objs; }
    AmbLightObj* GetAmbLightObjArray() { return ambs; }
    LightSet GetLightSet(int i) const;  // a copy; use SetLightSet to change
    LightSet* GetLightSetPtr(int i) { return (i >= 0 && (u32)i < numSet) ? &sets[i] : nullptr; }
    u32 numObj, numSet;
    LightObj* objs;
    AmbLightObj* ambs;
    LightSet* sets;
};

struct CameraData {
    Mtx cameraMtx;
    Mtx44 projMtx;
    u32 projType;  // GXProjectionType
    Vec pos, target, up;
    f32 twist;
    Vec rot;  // rotate mode: degrees about x, then y, then z
    f32 fovy, aspect, nearZ, farZ;
    f32 top, bottom, left, right;
    f32 vpX, vpY, vpW, vpH, vpNear, vpFar;
    u32 scX, scY, scW, scH;
    s32 scOffX, scOffY;
};
struct PostureInfo {
    s32 tp;  // 0 look at the target
    Vec cameraUp;
    Vec cameraTarget;
    f32 cameraTwist;
};

class Camera {
public:
    CameraData* p;
    explicit Camera(CameraData* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    void Init(u16 efbW, u16 efbH);
    void SetPerspective(f32 fovy, f32 aspect, f32 nearZ, f32 farZ);
    void SetOrtho(f32 top, f32 bottom, f32 left, f32 right, f32 nearZ, f32 farZ);
    void SetProjectionMtxDirectly(const Mtx44 m, GXProjectionType t);
    void SetCameraMtxDirectly(const Mtx m);
    void SetPosition(const Vec& pos) { p->pos = pos; }
    void SetPosture(const PostureInfo& info);
    void SetRotate(const Vec& degrees) { p->rot = degrees; }
    // The camera matrix from the position and either the aim point, up and twist (aim) or the
    // rotation (the camera looks down its own -z, turned x first, then y, then z).
    void UpdateCameraMtx(bool aim);
    void GetCameraMtx(Mtx m) const;
    void GetProjectionMtx(Mtx44 m) const;
    void GetPosition(Vec* pos) const;  // the eye, from the camera matrix
    void GetProjectionParam(f32* fovy, f32* aspect, f32* nearZ, f32* farZ) const;
    void SetViewport(f32 x, f32 y, f32 w, f32 h);
    void SetScissor(u32 x, u32 y, u32 w, u32 h);
    void SetScissorBoxOffset(s32 x, s32 y);
    void GXSetViewport() const;
    void GXSetProjection() const;
    void GXSetScissor() const;
    void GXSetScissorBoxOffset() const;
    // World point to the viewport: x, y in pixels, z the depth 0..1.
    void Project(Vec* screen, const Vec& world) const;
};

class Fog {
public:
    struct Data {
        u32 type;  // GXFogType
        f32 start, end, nearZ, farZ;
        GXColor color;
    };
    Data* p;
    explicit Fog(Data* d = nullptr) : p(d) {}
    bool IsValid() const { return p != nullptr; }
    void Init();
    void SetGXFogType(GXFogType t) { p->type = t; }
    void SetFogRangeAdjParam(u16, u16, const Mtx44) {}
    void SetZ(f32 start, f32 end) { p->start = start, p->end = end; }
    void SetNearFar(f32 n, f32 f) { p->nearZ = n, p->farZ = f; }
    void SetFogColor(GXColor c) { p->color = c; }
};

// A scene animation (lights, fog, cameras); the root advances it and applies it at each frame
// update (ScnRoot::UpdateFrame): every camera, light, ambient light and fog it animates is set
// from its results at the new frame.
class AnmScn : public G3dObj {
public:
    explicit AnmScn(MEMAllocator* a) : G3dObj(a) {}
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || G3dObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    virtual void SetFrame(f32 f) = 0;
    virtual f32 GetFrame() const = 0;
    virtual void UpdateFrame() = 0;
    virtual void SetUpdateRate(f32 r) = 0;
    virtual f32 GetUpdateRate() const = 0;
    virtual void SetPlayPolicy(PlayPolicyFunc f) = 0;
    virtual PlayPolicyFunc GetPlayPolicy() const = 0;
    virtual bool GetCameraResult(CameraAnmResult* r, u32 refNumber) const = 0;
    virtual bool GetLightResult(LightAnmResult* r, u32 refNumber) const = 0;
    virtual bool GetAmbLightResult(AmbLightAnmResult* r, u32 refNumber) const = 0;
    virtual bool GetFogResult(FogAnmResult* r, u32 refNumber) const = 0;
    virtual void Apply(ScnRoot* root);
};

class AnmScnRes : public AnmScn {
public:
    static AnmScnRes* Construct(MEMAllocator* a, u32* size, ResAnmScn anm);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || AnmScn::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    bool Bind(ResAnmScn anm);  // true for a valid animation (its references are the root's numbers)
    void SetFrame(f32 f) override { frame_ = f; }
    f32 GetFrame() const override { return frame_; }
    void UpdateFrame() override;
    void SetUpdateRate(f32 r) override { rate_ = r; }
    f32 GetUpdateRate() const override { return rate_; }
    void SetPlayPolicy(PlayPolicyFunc f) override { policy_ = f ? f : PlayPolicy_Onetime; }
    PlayPolicyFunc GetPlayPolicy() const override { return policy_; }
    bool GetCameraResult(CameraAnmResult* r, u32 refNumber) const override;
    bool GetLightResult(LightAnmResult* r, u32 refNumber) const override;
    bool GetAmbLightResult(AmbLightAnmResult* r, u32 refNumber) const override;
    bool GetFogResult(FogAnmResult* r, u32 refNumber) const override;
    ResAnmScn GetResAnm() const { return anm_; }

private:
    AnmScnRes(MEMAllocator* a, ResAnmScn anm);
    ResAnmScn anm_;
    PlayPolicyFunc policy_;
    f32 frame_ = 0.0f, rate_ = 1.0f;
};

enum { G3D_NUM_CAMERA = 32, G3D_NUM_FOG = 32 };

class ScnRoot : public ScnObj {
public:
    static ScnRoot* Construct(MEMAllocator* a, u32* size, u32 maxChildren, u32 maxScnObj, u32 numLightObj,
                              u32 numLightSet);
    bool IsDerivedFrom(TypeObj t) const override { return t == GetTypeObjStatic() || ScnObj::IsDerivedFrom(t); }
    TypeObj GetTypeObj() const override { return GetTypeObjStatic(); }
    static TypeObj GetTypeObjStatic();
    void ForEach(void (*fn)(ScnObj*, void*), void* info, bool postOrder) override;

    bool Insert(u32 idx, ScnObj* obj);
    bool PushBack(ScnObj* obj);
    ScnObj* Remove(u32 idx);
    bool Remove(ScnObj* obj);
    ~ScnRoot() override;
    u32 Size() const { return num_; }
    ScnObj* operator[](u32 i) const { return i < num_ ? kids_[i] : nullptr; }

    Camera GetCamera(int i);
    Camera GetCurrentCamera() { return GetCamera(curCam_); }
    int GetCurrentCameraID() const { return curCam_; }
    void SetCurrentCamera(int i);
    Fog GetFog(int i);
    LightSetting& GetLightSetting() { return light_; }
    void SetAnmScn(AnmScn* a) { anmScn_ = a; }
    AnmScn* RemoveAnmScn();
    AnmScn* GetAnmScn() const { return anmScn_; }

    void UpdateFrame();
    void CalcVtx() {}
    void CalcWorld();
    void CalcMaterial();  // colour and texture-pattern animations into the models' own settings
    void CalcView();
    void GatherDrawScnObj();
    void ZSort();
    void DrawOpa();
    void DrawXlu();
    // Loads light set idx into the GPU for the current camera (also used by user-drawn objects).
    void LoadLightSet(int idx, u32* diffMask, GXColor* amb);

private:
    ScnRoot(MEMAllocator* a, u32 maxChildren, u32 maxScnObj, ScnObj** kids, ScnObj** opa, ScnObj** xlu,
            CameraData* cams, Fog::Data* fogs);
    u32 max_, num_ = 0, maxDraw_;
    ScnObj** kids_;
    ScnObj** opa_;
    ScnObj** xlu_;
    u32 numOpa_ = 0, numXlu_ = 0;
    CameraData* cams_;
    Fog::Data* fogs_;
    int curCam_ = 0;
    LightSetting light_;
    AnmScn* anmScn_ = nullptr;
};

// The scene being drawn (set by ScnRoot while it draws): models take the camera, lights and fog.
ScnRoot* GetDrawingScnRoot();

}  // namespace g3d
}  // namespace nw4r
