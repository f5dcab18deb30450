// Composing an item into a finished screen picture and putting it on screen, directly or
// through a transition.

#include "common/Random.h"
#include "common/TextUtil.h"
#include "common/Trace.h"
#include "gfx/regions/Region.h"
#include "gfx/regions/RegionDrawing.h"
#include "gfx/text/TextRenderer.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "saver/overlays/Caption.h"
#include "saver/overlays/Logo.h"
#include "saver/package/EffectSelection.h"
#include "saver/package/SaverData.h"
#include "saver/package/WorkBudget.h"
#include "saver/show/Composition.h"
#include "saver/show/MovieItems.h"
#include "saver/show/PictureDecoding.h"
#include "saver/show/Placement.h"
#include "saver/show/ShowObserver.h"
#include "saver/show/Slideshow.h"
#include "saver/trans/TransitionEngine.h"

namespace glimmerbox {

bool Slideshow::LoadMask(int32_t maskIndex) {
    const SaverPackage& package = ctx_.data.Package();
    if (maskIndex < 0 || static_cast<size_t>(maskIndex) >= package.Masks().size()) {
        return false;
    }
    const MaskRecord& record = package.Masks()[static_cast<size_t>(maskIndex)];
    MemoryStream stream;
    if (ExtractToStream(stream, package.ProgramPath(), package.MaskEntry(record),
                        kMaxInMemoryEntryBytes) == ExtractResult::Failed) {
        return false;
    }
    const char* ext = record.Kind == 0 ? ".bmp" : record.Kind == 1 ? ".png" : ".gif";
    const ShowScreen& screen = ctx_.screens[std::max(targetScreen_, 0)];
    std::unique_ptr<PictureDecoder> decoder =
        DecodeForScreen(ext, stream.Remaining(), {screen.Width(), screen.Height()}, 2);
    if (!decoder) {
        return false;
    }
    itemMask_.SetSize(decoder->Width(), decoder->Height());
    itemMask_.CopyRect(0, 0, decoder->Picture(), decoder->Picture().BoundsRect());
    if (record.Kind != 0) {
        itemMask_.ResetAlpha();
    }
    return true;
}

int32_t Slideshow::NextTargetScreen() const {
    return targetScreen_ + 1 >= ctx_.screens.ScreenCount ? 0 : targetScreen_ + 1;
}

int32_t Slideshow::ItemSizeMode(const ShowItem& item) const {
    if (ctx_.previewMode) {
        return 1;
    }
    return item.SizeMode == -1 ? ctx_.data.Settings().Stretch : item.SizeMode;
}

ItemRequest Slideshow::RequestFor(int32_t index, int32_t screenIndex) const {
    const ItemTable& items = ctx_.data.Items();
    const ShowItem& item = items.Item(index);
    const SaverPackage& package = ctx_.data.Package();
    ItemRequest request;
    request.index = index;
    request.ext = item.Ext;
    request.kind = KindOfExtension(item.Ext);
    request.programPath = package.ProgramPath();
    request.entry = package.ItemEntry(item);
    request.localFile = items.Extra(index).LocalFile;
    if (request.kind == ItemKind::Flash || request.kind == ItemKind::Video) {
        if (std::optional<std::string> work = ctx_.data.WorkFolder()) {
            request.movieFile = *work + "SSIMG" + item.Ext;
        }
    } else {
        const ShowScreen& screen = ctx_.screens[screenIndex];
        request.screen = {screen.Width(), screen.Height()};
        request.sizeMode = ItemSizeMode(item);
        // A placement that draws from the random source, a mask or a GIF's transparent colour
        // needs the show's state: such a picture is placed when its turn comes.
        request.placeAhead = item.MaskIndex < 0 && AsciiUpper(item.Ext) != ".GIF" &&
                             IsFixedSizeMode(request.sizeMode);
        if (request.placeAhead) {
            request.pictureEffects = item.PictureEffects;
            request.border =
                (item.PictureEffects & 8) != 0 ? FrameBorder::White : FrameBorder::None;
            request.rotation =
                package.Header().MotionTilt ? FrameRotation::Rotated : FrameRotation::None;
        }
    }
    return request;
}

void Slideshow::PrefetchNext() {
    const ItemTable& items = ctx_.data.Items();
    const int32_t next = sequencer_.NextItem;
    if (ctx_.previewMode || items.ItemCount() < 2 || !items.ValidIndex(next)) {
        return;
    }
    // A movie's work file belongs to the player of the movie on screen; movies are unpacked
    // when their turn comes.
    const ItemKind kind = KindOfExtension(items.Item(next).Ext);
    if (kind == ItemKind::Flash || kind == ItemKind::Video) {
        return;
    }
    preparation_->Prefetch(RequestFor(next, NextTargetScreen()));
}

void Slideshow::LoadImage(int32_t index, bool fromDesktop, std::function<void()> then) {
    const ItemTable& items = ctx_.data.Items();
    if (!items.ValidIndex(index)) {
        ComposeItem(index, fromDesktop, nullptr);
        if (then) {
            then();
        }
        return;
    }
    flashShowing_ = false;
    StopGif();
    // A video still playing (the presentation moved on) gives the screen back.
    if (videoPlaying_) {
        movies_->StopVideo();
    }
    const ItemKind kind = KindOfExtension(items.Item(index).Ext);
    if (fromDesktop && kind != ItemKind::Flash && kind != ItemKind::Video) {
        // The desktop is shown first; the picture comes with the next slide.
        ComposeItem(index, fromDesktop, nullptr);
        if (then) {
            then();
        }
        return;
    }
    ItemRequest request = RequestFor(index, NextTargetScreen());
    preparation_->Take(request, [this, index, fromDesktop, request,
                                 then = std::move(then)](PreparedItem& prepared) mutable {
        // A media update may have changed the items while the work ran: then the item is
        // prepared again as it is now.
        const ItemTable& items = ctx_.data.Items();
        if (items.ValidIndex(index) && !(RequestFor(index, NextTargetScreen()) == request)) {
            LoadImage(index, fromDesktop, std::move(then));
            return;
        }
        ComposeItem(index, fromDesktop, &prepared);
        if (then) {
            then();
        }
    });
}

namespace {

// The part of the screen a picture placed ahead covers with an opaque copy; empty when there is
// none.
Rect CoveredByPlacedPicture(const PreparedItem* prepared, const ShowScreen& screen) {
    if (prepared == nullptr || !prepared->placed) {
        return {};
    }
    return prepared->placed->layer.Replaced(Rect{0, 0, screen.Width(), screen.Height()});
}

}  // namespace

void Slideshow::ComposeItem(int32_t index, bool fromDesktop, PreparedItem* prepared) {
    const ShowScreens& screens = ctx_.screens;
    const int32_t count = screens.ScreenCount;
    try {
        backgrounds_.RenewIfAsked();
        const ItemTable& items = ctx_.data.Items();
        const bool validItem = items.ValidIndex(index);
        const std::string ext = validItem ? items.Item(index).Ext : std::string();
        isAnimatedGif_ = AsciiUpper(ext) == ".GIF";
        isPng_ = AsciiUpper(ext) == ".PNG";

        // The picture being composed for screen 0, and for each further screen either the same
        // picture (a monitor of the primary's size shares it) or its own.
        const ShowScreen& primary = ctx_.screens[0];
        // Composed in the memory of the last transition's new picture, where there is one.
        Bitmap32 screenCopy = ctx_.engine.TakeSparePicture();
        const Rect covered =
            count == 1 && !fromDesktop ? CoveredByPlacedPicture(prepared, primary) : Rect{};
        if (primary.ScreenBackground.Width() == primary.Width() &&
            primary.ScreenBackground.Height() == primary.Height()) {
            if (covered.Empty()) {
                screenCopy.Assign(primary.ScreenBackground);
            } else {
                // The placed picture is copied over the covered part: the background is only
                // needed around it.
                if (screenCopy.Width() != primary.Width() ||
                    screenCopy.Height() != primary.Height()) {
                    screenCopy.SetSize(primary.Width(), primary.Height());
                }
                Region around(primary.ScreenBackground.BoundsRect());
                around -= Region(covered);
                CopyThroughRegion(screenCopy, primary.ScreenBackground, around);
            }
        } else {
            screenCopy.SetSize(primary.Width(), primary.Height());
            screenCopy.CopyRect(0, 0, primary.ScreenBackground,
                                primary.ScreenBackground.BoundsRect());
        }
        std::vector<Bitmap32> ownCopies(static_cast<size_t>(count));
        auto sharesPrimary = [&](int32_t i) {
            return screens[i].monitor.bounds.width == primary.monitor.bounds.width &&
                   screens[i].monitor.bounds.height == primary.monitor.bounds.height;
        };
        for (int32_t i = 1; i < count; ++i) {
            if (!sharesPrimary(i)) {
                const ShowScreen& screen = screens[i];
                Bitmap32& own = ownCopies[static_cast<size_t>(i)];
                own = Bitmap32(screen.Width(), screen.Height(), 0);
                own.CopyRect(0, 0, screen.ScreenBackground, screen.ScreenBackground.BoundsRect());
            }
        }
        if (fromDesktop) {
            screenCopy.CopyRect(0, 0, primary.Desktop, primary.Desktop.BoundsRect());
            screenCopy.ResetAlpha();
            ctx_.screens[0].BufferMain.Assign(screenCopy);
            for (int32_t i = 1; i < count; ++i) {
                if (!ownCopies[static_cast<size_t>(i)].Empty()) {
                    Bitmap32& own = ownCopies[static_cast<size_t>(i)];
                    own.CopyRect(0, 0, screens[i].Desktop, screens[i].Desktop.BoundsRect());
                    own.ResetAlpha();
                    ctx_.screens[i].BufferMain.Assign(own);
                }
            }
        }

        if (index >= 0 && validItem) {
            const ShowItem& item = items.Item(index);
            const ItemKind kind = KindOfExtension(ext);
            if (kind == ItemKind::Flash || kind == ItemKind::Video) {
                PreparedItem none;
                PreparedItem& movie = prepared ? *prepared : none;
                ShowMovie(index, kind, movie.stream, movie.file, screenCopy, ownCopies);
                drawDirect_ = false;
                return;
            }
            if (!fromDesktop) {
                targetScreen_ = NextTargetScreen();
                const int32_t target = targetScreen_;
                animation_->SetBackground(screens[target].ScreenBackground);
                if (target != 0 && !ownCopies[static_cast<size_t>(target)].Empty()) {
                    screenCopy.Assign(ownCopies[static_cast<size_t>(target)]);
                } else if (target != 0) {
                    // A screen of the primary's size shares its working picture, but the item is
                    // composed over this screen's own background (its desktop, its kept
                    // pictures), the one its animation redraws.
                    screenCopy.CopyRect(0, 0, screens[target].ScreenBackground,
                                        screens[target].ScreenBackground.BoundsRect());
                }
                memImage_ = Bitmap32();
                itemMask_ = Bitmap32();
                if (!prepared || !DecodeItem(*prepared)) {
                    throw std::runtime_error("the item does not decode");
                }
                BuildItemPicture(index, screenCopy,
                                 prepared->placed ? &*prepared->placed : nullptr);
                ctx_.screens[target].BufferMain.Assign(screenCopy);
                animation_->SetScreen(target);
                ctx_.observer.ItemShown(index, target);
            }
            if (!fromDesktop && item.EnterSoundIndex >= 0 && !ctx_.data.Settings().Mute &&
                !ctx_.previewMode && LoadEnterSound) {
                LoadEnterSound(item.EnterSoundIndex);
            }
            if (ctx_.previewMode || drawDirect_) {
                ShowDirect(screenCopy, ownCopies);
            } else {
                ShowWithTransition(screenCopy, index);
            }
        }
        if (index >= 0) {
            drawDirect_ = false;
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
    }
}

bool Slideshow::DecodeItem(PreparedItem& prepared) {
    if (prepared.placed) {
        // Only an opaque still picture is placed ahead.
        hasOwnAlpha_ = false;
        isAnimatedGif_ = false;
        return true;
    }
    std::unique_ptr<PictureDecoder> decoder = std::move(prepared.decoder);
    if (!decoder || decoder->Picture().Empty()) {
        return false;
    }
    hasOwnAlpha_ = isPng_ && decoder->HasAlphaChannel();
    if (decoder->Format() == PictureFormat::Gif) {
        // A GIF of one frame is a still picture; with more frames the animation plays them.
        // The decoder's picture is its first frame, composed over the transparent colour.
        memImage_ = decoder->TakePicture();
        if (decoder->IsTransparent()) {
            MakeTransparent(memImage_, decoder->TransparentColor() | 0xFF000000u,
                            Color32FromWindows(backgrounds_.BackColour1()));
        }
        if (decoder->FrameCount() <= 1) {
            if (decoder->IsTransparent()) {
                hasOwnAlpha_ = true;
            }
            isAnimatedGif_ = false;
            animation_->SetGif(nullptr);
        } else {
            isAnimatedGif_ = true;
            animation_->SetGif(std::move(decoder));
        }
        return true;
    }
    isAnimatedGif_ = false;
    memImage_ = decoder->TakePicture();
    return true;
}

void Slideshow::BuildItemPicture(int32_t index, Bitmap32& screenCopy, PlacedPicture* ahead) {
    const ItemTable& items = ctx_.data.Items();
    const ShowItem& item = items.Item(index);
    const PackageHeader& header = ctx_.data.Package().Header();
    const bool border = !isAnimatedGif_ && (item.PictureEffects & 8) != 0;
    if (ahead) {
        // Placed by the preparation exactly as below; only the copy onto the screen is left.
        DrawPlacedLayer(ahead->layer, screenCopy);
        if (border) {
            DrawWhiteBorder(screenCopy, ahead->placed);
        }
        animation_->SetPicture(std::move(ahead->frame), ahead->framePlaced, ahead->cut);
    } else {
        ApplyPictureEffects(memImage_, item.PictureEffects);

        const bool keepAlpha = isAnimatedGif_ || hasOwnAlpha_;
        if (item.MaskIndex >= 0 && LoadMask(item.MaskIndex)) {
            MaskPicture(memImage_, keepAlpha ? AlphaReset::Keep : AlphaReset::Reset, itemMask_);
        } else if (!keepAlpha) {
            memImage_.ResetAlpha();
        }

        const int32_t sizeMode = ItemSizeMode(item);
        Rect placed = PlaceBySizeMode(sizeMode, screenCopy.Width(), screenCopy.Height(),
                                      memImage_.Width(), memImage_.Height(), ctx_.random);
        DrawPlaced(memImage_, screenCopy, placed, DrawOpacity::Blend, AlphaReset::Keep, nullptr);

        if (border) {
            DrawWhiteBorder(screenCopy, placed);
        }
        // The frame grows the placed rectangle by its border; only what can come into view is
        // built.
        Point cut;
        Bitmap32 frame =
            BuildImageFrame(memImage_, placed, border ? FrameBorder::White : FrameBorder::None,
                            header.MotionTilt ? FrameRotation::Rotated : FrameRotation::None,
                            FrameKeepArea(screenCopy.Width(), screenCopy.Height()), cut);
        animation_->SetPicture(std::move(frame), placed, cut);
        // The picture lives on in the animation's layer; its decoded size need not stay too.
        memImage_ = Bitmap32();
        itemMask_ = Bitmap32();
    }

    shownItem_ = index;
    pictureItem_ = index;
    DrawLogo(backgrounds_.Logo(), {header.LogoPosition, header.LogoOffsetX, header.LogoOffsetY},
             logoOverlay_, screenCopy);
    if (ctx_.platform.text) {
        DrawCaption(*ctx_.platform.text, item, screenCopy, labelOverlay_);
    }
    if (DrawTicker) {
        DrawTicker(screenCopy);
    }
}

void Slideshow::ShowDirect(Bitmap32& screenCopy, std::vector<Bitmap32>& ownCopies) {
    for (int32_t i = 1; i < ctx_.screens.ScreenCount; ++i) {
        ShowScreen& screen = ctx_.screens[i];
        Bitmap32& own = ownCopies[static_cast<size_t>(i)];
        const Bitmap32& picture = own.Empty() ? screenCopy : own;
        screen.BufferMain.Assign(picture);
        screen.LastFrame.Assign(picture);
        screen.LastFrame.ResetAlpha();
        if (screen.window) {
            screen.window->Present(picture, 0, 0);
        }
    }
    ShowScreen& primary = ctx_.screens[0];
    if (primary.window) {
        primary.window->Present(screenCopy, 0, 0);
    }
    primary.LastFrame.Assign(screenCopy);
    primary.LastFrame.ResetAlpha();
    AnimateGif();
}

void Slideshow::ShowWithTransition(Bitmap32& screenCopy, int32_t index) {
    const ShowItem& item = ctx_.data.Items().Item(index);
    const ShowSettings& settings = ctx_.data.Settings();
    std::string effects = settings.Effect;
    int32_t speed = settings.EffectSpeed;
    if (item.ItemEffectSpeed != -1) {
        effects = item.ItemEffect;
        speed = item.ItemEffectSpeed;
    }
    ShowScreen& target = ctx_.screens[targetScreen_];
    if (target.LastFrame.Empty()) {
        // No picture was shown on this screen yet: the transition starts from a clear one.
        target.LastFrame = Bitmap32(target.Width(), target.Height(), 0);
    }
    if (target.window) {
        // While the transition runs, a repaint shows the screen's last picture.
        target.window->SetPaintHandler([&target] {
            target.window->Present(target.LastFrame, 0, 0);
            target.window->SetPaintHandler(nullptr);
        });
    }
    const int32_t effect = RandomEffect(effects, ctx_.random);
    const int32_t duration = EffectDurations(speed);
    ctx_.observer.TransitionStarted(effect, duration, targetScreen_);
    ShowWindow* window = target.window;
    // The overlay refresh: what keeps moving during a transition is drawn on each frame.
    FrameCallback refresh;
    if (overlays_.DrawsOnTransitionFrames()) {
        refresh = [this, alive = std::weak_ptr<bool>(alive_),
                   screen = targetScreen_](Bitmap32& frame) {
            if (alive.lock()) {
                overlays_.DrawOnTransitionFrame(frame, screen);
            }
        };
    }
    // The screen's picture (BufferMain) holds the same picture; this one is handed over whole.
    bool started = ctx_.engine.StartTransition(
        [window](const Bitmap32& frame) {
            if (window) {
                window->PresentTransitionFrame(frame);
            }
        },
        std::move(screenCopy), effect, duration, WaitForEnd::No, refresh, target.LastFrame,
        [this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                RestartTimer();
            }
        });
    if (!started) {
        RestartTimer();
    }
}

}  // namespace glimmerbox
