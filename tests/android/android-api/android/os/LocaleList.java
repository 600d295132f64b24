package android.os;
public final class LocaleList {
    public String toLanguageTags() { return ""; }
}
