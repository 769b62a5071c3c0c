"""Russian versions of the fixed scene texts: every Text whose English is listed here gets a LanguageFitter."""

RUSSIAN = {
    "Pause": "Пауза",
    "Resume": "Продолжить",
    "Restart": "Заново",
    "Garage": "Гараж",
    "Skip": "Пропустить",
    "Start": "Старт",
    "New car!": "Новая машина!",
    "Coming soon": "Скоро",
    "Maps": "Карты",
    "Out of fuel": "Кончилось топливо",
    "Settings": "Настройки",
}


def fit_russian(obj):
    """Adds a LanguageFitter beside every listed Text in obj and its children (in place)."""
    comps = obj.get("components", [])
    has_fitter = any(c.get("type") == "LanguageFitter" for c in comps)
    for c in list(comps):
        if c.get("type") == "Text" and c.get("text") in RUSSIAN and not has_fitter:
            comps.append({"type": "LanguageFitter", "text": RUSSIAN[c["text"]]})
            break
    for child in obj.get("children", []):
        fit_russian(child)
    return obj
