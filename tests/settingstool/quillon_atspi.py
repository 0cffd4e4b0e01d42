"""The real settings tool read and driven over AT-SPI, as a screen reader
user meets it: every picture button is named by what its picture shows and
says whether it is checked; buttons pressed by name change the settings; the
saved card file holds what was chosen."""

import os
import tempfile

import vxatspi as ax

BIN = os.environ["VX_BIN_DIR"]
TMP = os.environ["VX_TEST_TMP"]


def radio(win, name, row):
    return win.find(role="radio button", name=name, description=row)


def test():
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quillon-atspi.", dir=TMP)
    card = os.path.join(work, "card")
    os.makedirs(os.path.join(card, "SETTING"))
    settings = os.path.join(card, "SETTING", "HX_Setting.cfg")
    # Parking OFF, microphone and voice guidance middle, frame rate high,
    # channel automatic, video front, G-sensor level 6, vertical counted.
    with open(settings, "wb") as f:
        f.write(b"022330160AB-123 ")
    volumes = os.path.join(work, "volumes.txt")
    with open(volumes, "w") as f:
        f.write("%s\tremovable\tQRV-SD\n" % card)

    app = ax.launch([os.path.join(BIN, "Setting_2CH_k7qx")],
                    env={"VX_SIMULATED_VOLUMES": volumes})
    win = app.window("設定")

    # No button is left unnamed; each says its row as its description.
    buttons = win.find_all(where=lambda n: n.role in ("push button", "radio button", "check box"))
    ax.check(len(buttons) == 35, "35 picture buttons expected, found %d" % len(buttons))
    unnamed = [b for b in buttons if not b.name]
    ax.check(not unnamed, "unnamed buttons: %s" % unnamed)
    names = {b.name for b in buttons}
    for want in ("フロントカメラ", "リアカメラ", "両方", "常時", "低（前方 5fps）", "1CH（前方）",
                 "2CH（前方+後方）", "自動", "0.6G", "0.9G", "0.95G", "1.2G",
                 "Z軸（上下振動）を無視", "車両ナンバーを編集する", "設定を保存", "閉じる"):
        ax.check(want in names, "no button named %r (have %s)" % (want, sorted(names)))

    # The states read what the file holds.
    front = radio(win, "フロントカメラ", "映像出力選択")
    rear = radio(win, "リアカメラ", "映像出力選択")
    ax.check(front.checked and not rear.checked, "video output should read front")
    ax.check(radio(win, "1.0G", "Gセンサー").checked, "G-sensor level 6 (1.0G) should be checked")
    ax.check(radio(win, "中", "録音感度").checked, "microphone middle should be checked")
    checked_rows = [b for b in buttons if b.checked and b.role == "radio button"]
    ax.check(len(checked_rows) == 7, "one checked option per row expected: %s" % checked_rows)

    # Pressed by name: the rear camera becomes the one checked.
    rear.press()
    ax.wait_for(lambda: rear.checked and not front.checked, what="rear camera checked alone")

    # Ignoring the vertical axis renames the thresholds; level 6 now reads 0.9G.
    ignore = win.find(role="check box", name="Z軸（上下振動）を無視")
    ax.check(not ignore.checked, "ignore vertical starts unchecked")
    ignore.press()
    ax.wait_for(lambda: ignore.checked, what="ignore vertical checked")
    ax.wait_for(lambda: radio(win, "0.9G", "Gセンサー").checked, what="level 6 read as 0.9G")
    radio(win, "0.5G", "Gセンサー").press()
    ax.wait_for(lambda: radio(win, "0.5G", "Gセンサー").checked, what="0.5G checked")

    # A low frame rate makes the parking row unavailable; high brings it back.
    parking = win.find_all(role="radio button", description="駐車録画モード")
    ax.check(len(parking) == 5 and all(p.enabled for p in parking), "parking row available at first")
    radio(win, "低（前方 5fps）", "フレームレート設定").press()
    ax.wait_for(lambda: not any(p.enabled or p.checked for p in parking),
                what="parking row unavailable and unmarked")
    radio(win, "高（前方 30fps）", "フレームレート設定").press()
    ax.wait_for(lambda: all(p.enabled for p in parking), what="parking row available again")
    ax.check(radio(win, "OFF", "駐車録画モード").checked, "parking OFF marked after the reset")

    # Save by name; the notice says so and its OK ends the program.
    win.find(role="push button", name="設定を保存").press()
    notice = app.window("お知らせ")
    labels = [n.text for n in notice.find_all(role="label")]
    ax.check("設定をSDカードに保存しました。" in labels, "saved notice expected, got %s" % labels)
    notice.find(role="push button", name="OK").press()
    code = app.wait_exit()
    ax.check(code == 0, "the tool exited with %s" % code)

    with open(settings, "rb") as f:
        got = f.read()
    # parking 0, mic 2, voice 2, frame rate high (3), channel auto (3), echo 0,
    # video rear (2), G level 2, ignore vertical 1, the number unchanged.
    want = b"022330221AB-123 "
    ax.check(got == want, "card file holds %r, want %r" % (got, want))


ax.main(test)
