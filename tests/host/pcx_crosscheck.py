"""Our loader against Pillow's PCX decoder: the same pixels, and the DAC
holding Pillow's palette divided by 4."""
import subprocess
import sys
import tempfile
from PIL import Image

dump, folder = sys.argv[1], sys.argv[2]
for name, how in [("fondo.pcx", "full"), ("vista.pcx", "full"), ("imm5.pcx", "sprite")]:
    path = f"{folder}/{name}"
    with tempfile.NamedTemporaryFile() as out:
        subprocess.run([dump, how, path, out.name], check=True)
        data = open(out.name, "rb").read()
    screen, dac = data[:64000], data[64000:]
    im = Image.open(path)
    # A grey palette makes Pillow open the picture as greyscale.
    assert im.mode in ("P", "L"), (name, im.mode)
    w, h = im.size
    pixels = im.load()
    for y in range(h):
        for x in range(w):
            if screen[y * 320 + x] != pixels[x, y]:
                sys.exit(f"{name}: pixel {x},{y}: ours {screen[y * 320 + x]}, Pillow {pixels[x, y]}")
    palette = im.getpalette()[:768] if im.mode == "P" else [i for i in range(256) for _ in range(3)]
    palette += [0] * (768 - len(palette))
    if [v // 4 for v in palette] != list(dac):
        sys.exit(f"{name}: palettes differ")
    print(f"{name}: {w} x {h}, pixels and palette agree with Pillow")

# And the other way: a picture Pillow writes, read by our loader.
with tempfile.TemporaryDirectory() as d:
    im = Image.new("P", (320, 200))
    im.putpalette([(i * 37 + c * 11) % 256 for i in range(256) for c in range(3)])
    im.putdata([(x * 7 + y * 3) % 256 for y in range(200) for x in range(320)])
    im.save(f"{d}/pillow.pcx")
    subprocess.run([dump, "full", f"{d}/pillow.pcx", f"{d}/out"], check=True)
    data = open(f"{d}/out", "rb").read()
    if list(data[:64000]) != list(im.getdata()):
        sys.exit("pillow.pcx: our loader decoded other pixels")
    if [v // 4 for v in im.getpalette()[:768]] != list(data[64000:]):
        sys.exit("pillow.pcx: palettes differ")
    print("pillow.pcx: written by Pillow, read by our loader: pixels and palette agree")
