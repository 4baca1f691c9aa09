#include "Lumivex/ePassesE.hpp"

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

int last_warning = 0;

int eGetDrawContext(const TextureInfo *texture, bool allow_special) {
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    if (allow_special && p && p->Special == 15)
        return DRAW_CONTEXT_SPECIAL;
    int context = 0;
    if (texture->AlphaUsageType != 1)
        context |= DRAW_CONTEXT_ALPHA;
    if ((texture->Flags & 1) && eGetZWriteState())
        context |= DRAW_CONTEXT_WRITE_Z;
    return context;
}

eRenderTargetMatrixPack *eGetMatrixPack(eRenderTarget *target, const TextureInfo *texture) {
    if (texture->BiasLevel == 1)
        return target->MatrixPack1;
    if (texture->BiasLevel == 2)
        return target->MatrixPack2;
    return target->MatrixPack0;
}

namespace {

// The lists of the textures from `first` up to `last`, target by target.
void DrawRange(bNode *first, bNode *last, eDmaChain *dma_chain, DMAState *state, bool allow_special) {
    for (bNode *n = first; n && n != last; n = n->Next) {
        auto *at = static_cast<eActiveTexture *>(n);
        TextureInfo *texture = at->pTextureInfo;
        if (!texture)
            continue;
        for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
            eDmaDataList *list = at->pDmaDataList[t];
            if (!list || !list->Head)
                continue;
            eRenderTarget *target = &RenderTargets[t];
            list->SetMatrixPack(eGetMatrixPack(target, texture));
            list->AddDataHead(EDMA_SETTARGET, target, 0,
                              static_cast<unsigned short>(eGetDrawContext(texture, allow_special)));
            AttachTextureEnvDirect(dma_chain, texture, 1);
            AttachDmaDataListMain(dma_chain, list, state);
        }
    }
}

} // namespace

void AttachSolidPolys(eDmaChain *dma_chain, eDmaChain *tex_chain) {
    TextureDownloader.AddTexturesSorted(&SolidTextureList);
    DMAState state = {};
    while (!TextureDownloader.DownloadingTextureList.IsEmpty()) {
        bNode *last = TextureDownloader.DownloadDoubleBuffered(dma_chain, tex_chain, false);
        // Textures the step could never place are gone from the list: the
        // batch starts at the head the step left.
        bNode *head = TextureDownloader.DownloadingTextureList.GetHead();
        if (last && last != head)
            DrawRange(head, last, dma_chain, &state, true);
        TextureDownloader.DeleteDownloadedTextures(last);
    }
}

void AttachAlphaPolys(eDmaChain *dma_chain, eDmaChain *tex_chain) {
    if (AlphaTextureList.IsEmpty())
        return;
    for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
        eAlphaList &list = RenderTargetAlphaLists[t];
        if (list.Head && !SortAlphaKeys(&list))
            list.Init();
    }
    TextureDownloader.AddTexturesUnsorted(&AlphaTextureList);
    DMAState state = {};
    // Textures that do not fit one batch go in further batches, each drawn
    // after its download: every key is drawn in sort order within the
    // batch that holds its texture.
    bool all_fit = true;
    while (!TextureDownloader.DownloadingTextureList.IsEmpty()) {
        bNode *last = TextureDownloader.DownloadSingleBuffered(dma_chain, tex_chain);
        if (!last)
            break;
        if (last != TextureDownloader.EndOfList())
            all_fit = false;
        // Marks the textures of this batch: they are resident until deleted.
        bNode *head = TextureDownloader.DownloadingTextureList.GetHead();
        auto in_batch = [&](const eActiveTexture *at) {
            for (bNode *n = head; n && n != last; n = n->Next)
                if (n == at)
                    return true;
            return false;
        };
        const eActiveTexture *last_texture = nullptr;
        for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
            eAlphaList &list = RenderTargetAlphaLists[t];
            eRenderTarget *target = &RenderTargets[t];
            int last_bias = -1, last_context = -1;
            for (eAlphaSortKey *k = list.Head; k; k = k->Next) {
                eActiveTexture *at = k->ActiveTexture;
                if (!at || !in_batch(at) || !at->pTextureInfo || !k->DmaDataList)
                    continue;
                TextureInfo *texture = at->pTextureInfo;
                if (texture->BiasLevel != last_bias) {
                    last_bias = texture->BiasLevel;
                    k->DmaDataList->SetMatrixPack(eGetMatrixPack(target, texture));
                }
                if (at != last_texture) {
                    last_texture = at;
                    AttachTextureEnvDirect(dma_chain, texture, 1);
                }
                int context = eGetDrawContext(texture, true);
                if (context != last_context) {
                    last_context = context;
                    k->DmaDataList->AddDataHead(EDMA_SETTARGET, target, 0,
                                                static_cast<unsigned short>(context));
                }
                AttachDmaDataListMain(dma_chain, k->DmaDataList, &state);
            }
        }
        TextureDownloader.DeleteDownloadedTextures(last);
        if (last == TextureDownloader.EndOfList())
            break;
    }
    if (!all_fit && (last_warning == 0 || eFrameCounter - last_warning >= 10000))
        last_warning = eFrameCounter;
    // Keys whose textures were never placed are dropped with the rest.
    TextureDownloader.DeleteDownloadedTextures(nullptr);
    for (int t = 0; t < NUM_RENDER_TARGETS; ++t)
        RenderTargetAlphaLists[t].Init();
}

void AttachAllPolysNoTexUpload(eActiveTexture *first, eActiveTexture *last, eDmaChain *dma_chain,
                               eDmaChain *) {
    DMAState state = {};
    if (first && first != last)
        DrawRange(first, last, dma_chain, &state, false);
    TextureDownloader.DeleteDownloadedTextures(last);
}

void GetAABBZDepth(bVector4 *zdepths, bVector4 *aabb_min, bVector4 *aabb_max, bMatrix4 *world_view,
                   bMatrix4 *second) {
    bVector4 centre((aabb_min->x + aabb_max->x) * 0.5f, (aabb_min->y + aabb_max->y) * 0.5f,
                    (aabb_min->z + aabb_max->z) * 0.5f, 1.0f);
    bVector4 a, b;
    eMulVector(&a, world_view, &centre);
    eMulVector(&b, second, &a);
    *zdepths = bVector4(b.z, 0.0f, 0.0f, 0.0f);
}
