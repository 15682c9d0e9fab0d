.pragma library

// The arithmetic of the picture viewer. A scale is the picture's real one: 1 shows each
// pixel of the picture as one pixel of the screen.

var maxScale = 8
var step = 1.25

// The scale at which the whole picture fits the view; a small picture is not blown up.
function fitScale(imageWidth, imageHeight, viewWidth, viewHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return 1
    return Math.min(1, viewWidth / imageWidth, viewHeight / imageHeight)
}

// Keeps a scale between a tenth of the fitted one (or less, for huge pictures) and the largest.
function clampScale(scale, fit) {
    var least = Math.min(0.1, fit)
    return Math.max(least, Math.min(maxScale, scale))
}

// The scale one step in (steps > 0) or out (steps < 0) from scale.
function stepped(scale, steps, fit) {
    return clampScale(scale * Math.pow(step, steps), fit)
}

// What the zoom label says.
function percent(scale) {
    return Math.round(scale * 100) + "%"
}

// The offset of a picture smaller than the view along one axis, so it stays centred.
function centring(viewSize, pictureSize) {
    return Math.max(0, (viewSize - pictureSize) / 2)
}

// The largest scroll position along one axis.
function maxScroll(viewSize, pictureSize) {
    return Math.max(0, pictureSize - viewSize)
}

function clampScroll(position, viewSize, pictureSize) {
    return Math.max(0, Math.min(maxScroll(viewSize, pictureSize), position))
}

// The scroll position along one axis after the picture's size changed from oldSize to
// newSize, so the point of the picture under the pointer (at pointer in the view) stays there.
function scrollKeeping(position, pointer, viewSize, oldSize, newSize) {
    if (oldSize <= 0)
        return 0
    var onPicture = (position + pointer - centring(viewSize, oldSize)) / oldSize
    var wanted = onPicture * newSize + centring(viewSize, newSize) - pointer
    return clampScroll(wanted, viewSize, newSize)
}
