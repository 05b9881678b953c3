#include "mainwindow/spamkeys.h"

#include "platform/textfile.h"

#include <QFileInfo>

namespace qm {

QString spamKeywordsListA()
{
    return QStringLiteral("college girl,dramatic results,perfect skin,work at home,work from home,dvd,grants for,in store,sold out,home loan,giveaway,best toy,surfing for,get a degree,save thou,your degree,hardcore,dirty,flirt,rate,an hour,buy now,virgin,cents,luxury,married,approved,increase your,trade,babes,bills,teen,hott,celeb,sucking,income,get paid,is yours,pic of the,penis,naked,clearance,men only,hot women,own business,herpes,read and respond,personal,off!,sale!,now!,!!,dollar,cash,slim,fast track,don't let,f r e e,f-r-e-e,cleanse,business opp,casino,cell phone,horny,wives,risque,earn,%,disclos,legal notice,afford,dental,financ,viag,v-i-a-g,lottery,crush,diploma,(none),[none],no subject,");
}

QString spamKeywordsListB()
{
    return QStringLiteral("low cost,pay,earn a degree,gift,business cards,in 24 hours,in 10 days,join now,any age,reward,surf faster,for the price,passionup,ultimate,financial,millionaire,huge,climax,fee,claim,won,paying too much,protect,matches,naughty,free,sex,bargain,deal,$,xxx,hosting,domain,nude,viagra,savings,credit,mortgage,no obligation,win,offer,snoring,exposed,make a fortune,diet,membership confirmation,find a date,meet someone,refinanc,graduate now,pay later,webcam,survive,gum disease,save up to,get paid,instant,quotes,your funds,money,claims,rates,cum,amateur,junk,spam,no charge,porn,guarant,bald,qualified,singles,earn your degree,foreclos,18+,psychic,cartridge,complimentary,final notice,as seen,lose weight,pop-up,at risk,call me, owe , owes ,aging,dating,special intro,it works,vitamin,adv:,arm yourself,spy,prescriptions,overpay,last chance,debt,approval,link2buy,secret,child support,promot,online,ads,no cost,watched,");
}

QString readSpamKeywords(const QString &path)
{
    QString keys;
    QStringList lines;
    if (QFileInfo(path).isFile() && readTextLines(path, &lines)) {
        for (const QString &line : lines)
            keys += line + QStringLiteral("\r\n");
    }
    if (keys.size() < 3)
        keys = spamKeywordsListB() + spamKeywordsListA();
    return keys;
}

QString spamKeywordsLine(const QString &editorText)
{
    // The line end the reading put after the file's last line goes back as that
    // line end, not as one more ",".
    QString line = editorText;
    if (line.endsWith(QStringLiteral("\r\n")))
        line.chop(2);
    line.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    return line;
}

bool writeSpamKeywords(const QString &path, const QString &editorText)
{
    return writeTextLines(path, {spamKeywordsLine(editorText)});
}

} // namespace qm
